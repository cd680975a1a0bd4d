/*
 * Plays one online match in real time, either from the lobby through a room and the character
 * selection to the board, or by going back into a match left earlier. Each stage returns false
 * when it cannot go on, which skips the stages after it. Room-service events only record a
 * departure, an error or a lost connection, and until(), which the stages use to wait, reads them
 * to tell an early end from a plain failure. Whatever the outcome, finish() then disconnects and
 * fills the report, which can be turned into JSON and written to a file.
 */
#include "app/OnlineAutoplay.h"

#include "board/BoardEvents.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "dice/DieApplyFource.h"
#include "engine/core/Engine.h"
#include "engine/input/InputQueue.h"
#include "online/NetRoomFn.h"
#include "online/UiHandler.h"
#include "online/UserSelectionUIHandler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "app/Autoplay.h"
#include "platform/physics/Camera.h"
#include "platform/ui/EventSystem.h"
#include "scenes/MenuScene.h"
#include "scenes/OnlineScenes.h"
#include "screens/LandMenu.h"
#include "screens/PauseMenuScript.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

using namespace s3d;

namespace autoplay {
namespace {

// A friend room is joined or created; a race between the two players for
// the name is settled within this many tries.
constexpr int kFriendRoomAttempts = 6;

using Clock = std::chrono::steady_clock;

template <class T>
T* scriptOnView(int viewId) {
  NetworkView* view = NetworkView::find(viewId);
  return view ? view->gameObject().getComponent<T>() : nullptr;
}

UiHandler* lobbyScreen() {
  GameObject* object = GameObject::find("UiHandler");
  return object ? object->getComponent<UiHandler>() : nullptr;
}

// Meant for a single play(): the recorded events, the winner and the departure are not cleared for
// a second run.
class Match {
 public:
  explicit Match(const OnlineOptions& options) : options_(options), started_(Clock::now()) {
    // The handlers only store what happened. until() acts on it between frames, so no stage is
    // broken off from inside an event.
    NetRoomFn::OnRoomError.subscribe(this, [this](std::string message) { roomErrors_.push_back(message); });
    NetRoomFn::OnPlayerExitRoom.subscribe(this, [this](std::string name) { otherLeft_ = name; });
    NetRoomFn::OnConnectionLost.subscribe(this, [this](std::string cause) { lostCause_ = cause; });
  }
  ~Match() {
    NetRoomFn::OnRoomError.unsubscribe(this);
    NetRoomFn::OnPlayerExitRoom.unsubscribe(this);
    NetRoomFn::OnConnectionLost.unsubscribe(this);
  }
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;

  OnlineReport play() {
    OnlineReport out;
    out.room = options_.room;
    // The order matters, since each stage relies on the scene the one before it reached. If the
    // other player leaves during choose(), playBoard() is skipped and departure_ sends control to
    // followBackToMainMenu().
    const bool played = options_.returnToMatch ? returnToMatch(out) && playBoard(out)
                                               : reachLobby(out) && enterRoom(out) && choose(out) && playBoard(out);
    if (played) {
      out.ending = OnlineEnding::Finished;
    } else if (departure_ != OnlineEnding::Failed) {
      out.ending = departure_;
      followBackToMainMenu(out);
    } else {
      log::error("online autoplay: {}", out.failure);
    }
    out.localSide = localSide_;
    finish(out);
    return out;
  }

 private:
  double wall() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

  void frame() {
    const auto begin = Clock::now();
    Engine::get().frame(options_.frameTime);
    DieApplyFource* die = DieApplyFource::getMyClassObj();
    // While a throw message is awaited, a frame lasts at least as long as the game time it
    // advances, so the game clock does not outrun the network. With a frame time of 1/60 s and 4
    // ms of work, the sleep is about 12.7 ms.
    const double least = die && die->isAwaitingThrowMessage() ? options_.frameTime : options_.minFrameWallSeconds;
    const auto spent = std::chrono::duration<double>(Clock::now() - begin).count();
    if (spent < least) std::this_thread::sleep_for(std::chrono::duration<double>(least - spent));
  }

  static bool inMatchScene() {
    const std::string scene = SceneManager::activeSceneName();
    return scene == scenes::kOnlineSelectionScene || scene == kBoardScene;
  }

  // Runs frames until `done` holds; false (with the reason) when the wall
  // time runs out, the other player leaves or the connection is lost.
  bool until(const std::function<bool()>& done, double wallLimit, const std::string& what, OnlineReport& out) {
    // The run limit counts from the construction of the match, not from this call: at 50 s, with a
    // wait of 30 s and a run limit of 60 s, the wait ends at 60 s.
    const double end = std::min(wall() + wallLimit, options_.maxRunSeconds);
    while (!done()) {
      // Once there is a winner, the other player may leave without spoiling the result. In the
      // lobby a departure still stops the wait, but departure_ stays Failed.
      if (!otherLeft_.empty() && game_.winner == 0) {
        out.failure = "the other player (" + otherLeft_ + ") left while " + what;
        out.otherPlayer = otherLeft_;
        if (inMatchScene()) departure_ = OnlineEnding::OtherLeft;
        return false;
      }
      // In the lobby the connection is made again on its own (NetConnect);
      // in the selection and on the board a loss ends the match.
      if (!lostCause_.empty() && game_.winner == 0 && inMatchScene()) {
        out.failure = "this device lost its connection to the room server (" + lostCause_ + ") while " + what;
        departure_ = OnlineEnding::ConnectionLost;
        return false;
      }
      if (wall() > end) {
        out.failure = "gave up after " + std::to_string(static_cast<int>(wallLimit)) + " s " + what;
        return false;
      }
      frame();
    }
    return true;
  }

  bool reachLobby(OnlineReport& out) {
    SceneManager::loadScene(scenes::kLobbyScene);
    frame();
    return until(
        [] {
          UiHandler* lobby = lobbyScreen();
          return lobby && Network::service().isConnectedAndReady() && lobby->_matchMakingPanel &&
                 lobby->_matchMakingPanel->activeSelf() && !(lobby->_blockerObj && lobby->_blockerObj->activeSelf());
        },
        options_.matchWaitSeconds, "waiting for the connection to the room server", out);
  }

  bool enterRoom(OnlineReport& out) {
    UiHandler* lobby = lobbyScreen();
    NetRoomFn* rooms = NetRoomFn::instance.get();
    if (!lobby || !rooms) {
      out.failure = "the lobby has no screen or no room service";
      return false;
    }
    auto inSelection = [] { return SceneManager::activeSceneName() == scenes::kOnlineSelectionScene; };
    if (options_.room.empty()) {
      // Two players who search at the same moment may each find no room and
      // each wait in a room of their own; a player left alone for a while
      // cancels (the lobby's cancel control) and searches again.
      const double giveUp = wall() + options_.matchWaitSeconds;
      while (true) {
        lobby->callOperation("OnFindMatchBtn");
        // Somewhere between 1.5 and 3 s, so that two devices searching in step are likely to drift
        // apart and one can find the other's room.
        const double alone = wall() + 1.5 + Random::range(0.0f, 1.5f);
        const bool found =
            until([&] { return inSelection() || wall() > alone; }, options_.matchWaitSeconds, "looking for a match", out);
        if (!found) return false;
        if (inSelection()) return true;
        const RoomInfo room = Network::service().currentRoom();
        if (room.playerCount >= 2) {
          // Full: the master's load is on its way.
          return until(inSelection, options_.matchWaitSeconds, "waiting for the selection to load", out);
        }
        // Tested only between searches, so a search begun just before the limit still gets its
        // full wait.
        if (wall() > giveUp) {
          out.failure = "no other player came within " + std::to_string(static_cast<int>(options_.matchWaitSeconds)) + " s";
          return false;
        }
        log::info("online autoplay: alone in room \"{}\"; searching again", room.name);
        lobby->callOperation("OnShowLobbyBtn");
        const double pause = wall() + 0.2;
        // The next search must wait until this device is out of the old room; the 0.2 s is a
        // minimum, the 5 s a limit.
        if (!until([&] { return wall() > pause && !Network::service().inRoom(); }, 5, "leaving the lonely room", out)) {
          return false;
        }
      }
    }
    // A friend room: join it; when it is not there yet, create it; when the
    // other player has just created it, join again.
    lobby->callOperation("OnVsFriendsBtn");
    for (int attempt = 0; attempt < kFriendRoomAttempts; ++attempt) {
      // An error left from the last try would settle this one at once, before the server has
      // answered.
      roomErrors_.clear();
      // Tries 0, 2 and 4 join, and tries 1, 3 and 5 create, so a create that fails because the
      // room now exists is followed by a join.
      if (attempt % 2 == 0) {
        if (lobby->_joinRoomName) lobby->_joinRoomName->setText(options_.room);
        lobby->callOperation("OnJoinRoomBtn");
      } else {
        rooms->CreateNewRoom(options_.room, false);
      }
      const bool settled = until([&] { return !roomErrors_.empty() || Network::service().inRoom(); },
                                 options_.matchWaitSeconds, "meeting in the room \"" + options_.room + "\"", out);
      if (!settled) return false;
      if (Network::service().inRoom()) {
        return until(inSelection, options_.matchWaitSeconds, "waiting for the friend in \"" + options_.room + "\"",
                     out);
      }
      log::info("online autoplay: {}", roomErrors_.front());
      // The other player may be between its own join and create.
      const double pause = wall() + 0.05 + Random::range(0.0f, 0.2f);
      until([&] { return wall() > pause; }, 1, "waiting to try the room again", out);
    }
    out.failure = "could not join or create the room \"" + options_.room + "\"";
    return false;
  }

  bool returnToMatch(OnlineReport& out) {
    SceneManager::loadScene(scenes::kMenuScene);
    frame();
    LandMenu* menu = nullptr;
    const bool offered = until(
        [&] {
          GameObject* object = GameObject::find("LandMenu");
          menu = object ? object->getComponent<LandMenu>() : nullptr;
          return menu && menu->returnShown();
        },
        10, "waiting for the main menu to offer the way back to the match", out);
    if (!offered) return false;
    menu->callOperation("onReturnToMatch");
    // The active scene alone is not enough, as playBoard() needs the turn script on this view
    // before it can tap.
    if (!until([] { return SceneManager::activeSceneName() == kBoardScene && scriptOnView<MainGameObject>(MainGameObject::kViewId); },
               options_.matchWaitSeconds, "returning to the match", out)) {
      return false;
    }
    localSide_ = Network::service().isMasterClient() ? 1 : 2;
    out.room = Network::service().currentRoom().name;
    log::info("online autoplay: back in the match as side {}", localSide_);
    return true;
  }

  bool choose(OnlineReport& out) {
    auto* selection = scriptOnView<UserSelectionUIHandler>(UserSelectionUIHandler::kViewId);
    if (!selection) {
      out.failure = "the online selection has no selection screen";
      return false;
    }
    // The master client is side 1 and the other device side 2, so the two devices agree without a
    // message of their own.
    localSide_ = Network::service().isMasterClient() ? 1 : 2;
    // Both starting choices are known once both devices have announced them.
    frame();
    std::vector<GameConfi::GameChars> free;
    for (int c = 0; c < GameConfi::kCharacterCount; ++c) {
      const auto character = static_cast<GameConfi::GameChars>(c);
      if (character != GameConfi::charPlayer1 && character != GameConfi::charPlayer2) free.push_back(character);
    }
    // Two sides hold at most two characters, so the list has an entry as long as there are three
    // or more in the game. The upper bound of the range must be exclusive: four free characters
    // give indexes 0 to 3.
    const GameConfi::GameChars pick = free[static_cast<std::size_t>(Random::range(0, static_cast<int>(free.size())))];
    log::info("online autoplay: side {} picks {}", localSide_, gameCharName(pick));
    selection->tapCharacter(pick);
    // The pick may lose a race for the same character; whatever the side
    // holds once the message has come back is its character.
    const double settle = wall() + 0.5;
    // The result can be ignored, because a recorded departure or loss stays set and ends the wait
    // below on its first check.
    until([&] { return wall() > settle; }, 2, "waiting for the choice to come back", out);
    selection->callOperation("OnStartGameBtn");
    return until([] { return SceneManager::activeSceneName() == kBoardScene && scriptOnView<MainGameObject>(MainGameObject::kViewId); },
                 options_.matchWaitSeconds, "waiting for both players to be ready", out);
  }

  bool playBoard(OnlineReport& out) {
    boardStart_ = Time::time();
    BoardTapper tapper(options_.minTapDelay, options_.maxTapDelay);
    const bool ok = until(
        [&] {
          // This condition also serves as a hook: until() calls it ahead of each frame, so the
          // tapper is updated just before the frame that sees its input. On a win the tapper is
          // released and the wait ends.
          if (game_.winner != 0) {
            tapper.release();
            return true;
          }
          MainGameObject* turns = scriptOnView<MainGameObject>(MainGameObject::kViewId);
          // An open gate is not enough in an online match, since playerMayThrow() must agree too;
          // a missing turn script or neverTap also means no tap.
          tapper.beforeFrame(!options_.neverTap && DieApplyFource::enableClickNow && turns && turns->playerMayThrow());
          return false;
        },
        options_.maxRunSeconds, "playing the match", out);
    tapper.release();
    // Set before the failure return, so that a match broken off midway still reports its length.
    game_.gameSeconds = Time::time() - boardStart_;
    if (!ok) return false;
    // The other device hears the end a moment later; stay until it has
    // had time to, so that leaving is not taken for a departure mid-match.
    const double linger = wall() + 1.0;
    // The winner is set by now, so until() ignores a departure or a loss during this second.
    until([&] { return wall() > linger; }, 2, "after the end", out);
    return true;
  }

  // The text on the blocker of the screen now open, or empty.
  static std::string shownBlockerText() {
    if (SceneManager::activeSceneName() == kBoardScene) {
      PauseMenuScript* screens = PauseMenuScript::classInstance.get();
      if (screens && screens->adBlocker && screens->adBlocker->activeInHierarchy() && screens->blockerText) {
        return screens->blockerText->text();
      }
      return {};
    }
    auto* selection = scriptOnView<UserSelectionUIHandler>(UserSelectionUIHandler::kViewId);
    if (selection && selection->blockerGameObj && selection->blockerGameObj->activeInHierarchy() &&
        selection->blockerText) {
      return selection->blockerText->text();
    }
    return {};
  }

  // The departure or the loss is on the screen now; that screen takes the
  // player back to the main menu by itself a few seconds later, as a player
  // would see it. Taps stop; frames run until the main menu is open.
  void followBackToMainMenu(OnlineReport& out) {
    log::warn("online autoplay: {}", out.failure);
    // until() cannot be used here: the recorded departure or loss would make it return false at
    // once. This deadline is also not cut short by the run limit.
    const double end = wall() + options_.matchWaitSeconds;
    while (SceneManager::activeSceneName() != scenes::kMenuScene) {
      if (out.shownText.empty()) out.shownText = shownBlockerText();
      if (wall() > end) {
        out.failure += "; the screen did not return to the main menu";
        log::error("online autoplay: {}", out.failure);
        return;
      }
      frame();
    }
    out.backAtMainMenu = true;
    if (out.shownText.empty()) {
      out.failure += "; nothing was shown before the main menu opened";
      log::error("online autoplay: {}", out.failure);
      return;
    }
    log::warn("online autoplay: the screen showed \"{}\" and returned to the main menu", out.shownText);
  }

  void finish(OnlineReport& out) {
    if (NetRoomFn* rooms = NetRoomFn::instance.get()) rooms->DisconnectTheMultiplayer();
    // A few frames after the disconnect give it a chance to be carried out before the report is
    // filled.
    for (int i = 0; i < 10; ++i) frame();
    Report& r = out.report;
    r.games = 1;
    r.seed = options_.seed;
    // A departure or a loss ends the match without a winner; that is no stall.
    game_.stalled = game_.winner == 0 && out.ending == OnlineEnding::Failed;
    r.completed = game_.winner != 0 ? 1 : 0;
    r.stalled = game_.stalled ? 1 : 0;
    r.side1Wins = game_.winner == 1 ? 1 : 0;
    r.side2Wins = game_.winner == 2 ? 1 : 0;
    r.throws = game_.throws;
    for (int v : game_.values) {
      // Face v goes to index v - 1, so a 6 is counted at index 5; values outside 1 to 6 are left
      // out.
      if (v >= 1 && v <= 6) ++r.faceCounts[static_cast<std::size_t>(v - 1)];
    }
    r.rescues = game_.rescues;
    r.gameSeconds = game_.gameSeconds;
    r.wallSeconds = wall();
    r.perGame.push_back(game_);
  }

  const OnlineOptions& options_;
  Clock::time_point started_;
  GameRecord game_;
  // Declared after game_, which it is given, so it is built later and destroyed first.
  GameListener listener_{game_};
  std::vector<std::string> roomErrors_;
  std::string otherLeft_;
  std::string lostCause_;
  OnlineEnding departure_ = OnlineEnding::Failed;
  // 0 until the sides are known, so a run that fails earlier reports side 0.
  int localSide_ = 0;
  double boardStart_ = 0;
};

}  // namespace

const char* endingName(OnlineEnding ending) {
  switch (ending) {
    case OnlineEnding::Finished: return "finished";
    case OnlineEnding::OtherLeft: return "otherPlayerLeft";
    case OnlineEnding::ConnectionLost: return "connectionLost";
    case OnlineEnding::Failed: break;
  }
  return "failed";
}

OnlineReport runOnline(const OnlineOptions& options) {
  Random::seed(options.seed);
  Match match(options);
  return match.play();
}

std::string toJson(const OnlineReport& report) {
  // This calls the overload for the plain report, not this function. Ordered JSON keeps insertion
  // order, so the online keys come after the report's own, and a key already there would be
  // replaced.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(toJson(report.report));
  j["online"] = true;
  j["room"] = report.room;
  j["localSide"] = report.localSide;
  j["winner"] = report.report.perGame.empty() ? 0 : report.report.perGame.front().winner;
  j["ending"] = endingName(report.ending);
  if (report.ending == OnlineEnding::OtherLeft) j["otherPlayer"] = report.otherPlayer;
  if (report.ending == OnlineEnding::OtherLeft || report.ending == OnlineEnding::ConnectionLost) {
    j["shown"] = report.shownText;
    j["backAtMainMenu"] = report.backAtMainMenu;
  }
  if (!report.failure.empty()) j["failure"] = report.failure;
  return j.dump(2);
}

bool writeReport(const OnlineReport& report, const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot open \"" + path + "\" for writing: " + std::strerror(errno);
    return false;
  }
  out << toJson(report) << '\n';
  out.close();
  // Closing flushes the buffer, so a write error that surfaces only then, such as a full disk, is
  // caught by this test.
  if (!out) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace autoplay
