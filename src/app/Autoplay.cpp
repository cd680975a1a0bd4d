/*
 * Plays whole games on the board scene and sums them up. For each game, run has playOne load the
 * scene and step the engine until the record has a winner or a time limit passes; a BoardTapper
 * feeds presses into the input queue before each frame, and a GameListener fills the GameRecord
 * from the board's events. The finished records are added up in a Report, which toJson and
 * summaryLine turn into text. The seats, the rules and the random seed are global state that run
 * overwrites and leaves changed, while the saved-game and debug-line switches are put back at its
 * end.
 */
#include "app/Autoplay.h"

#include "board/BoardEvents.h"
#include "board/BoardRules.h"
#include "board/GameConfi.h"
#include "board/SavedGame.h"
#include "board/MainGameObject.h"
#include "dice/DieApplyFource.h"
#include "engine/core/Engine.h"
#include "engine/debug/DebugDrawState.h"
#include "engine/files/OwnedFile.h"
#include "engine/input/InputQueue.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/Camera.h"
#include "platform/ui/EventSystem.h"
#include "services/AdManager.h"
#include "services/GameServiceHandler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

using namespace s3d;

namespace autoplay {

// Tries up to four random tiles and takes the first whose screen point is visible and free. Each
// try draws two numbers from Random, so changing the number of tries shifts every later draw of a
// seeded run.
Vec2 pointerOverBoard() {
  const Vec2 middle(static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2);
  Camera* camera = Camera::main();
  if (!camera) return middle;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const Vec3 tile(static_cast<float>(Random::range(1, 11)), 0, static_cast<float>(Random::range(1, 11)));
    const Vec3 screen = camera->worldToScreenPoint(tile);
    const Vec2 point(screen.x, screen.y);
    // A tile behind the camera can still project to a point inside the screen; its z is then not
    // positive.
    const bool onScreen = screen.z > 0 && point.x >= 0 && point.y >= 0 &&
                          point.x < static_cast<float>(Screen::width()) &&
                          point.y < static_cast<float>(Screen::height());
    // A control on top would take the press instead of the board, so such a point is passed over.
    if (onScreen && !EventSystem::topmostTarget(point)) return point;
  }
  return middle;
}

// Every subscription is keyed by this listener's address, which the destructor uses to remove it.
// The handlers write through record_, so the record has to outlive the listener.
GameListener::GameListener(GameRecord& record) : record_(record) {
  BoardEvents::dieThrown.subscribe(this, [this] {
    ++record_.throws;
    lastThrow_ = Time::time();
  });
  BoardEvents::dieRescued.subscribe(this, [this] { ++record_.rescues; });
  BoardEvents::dieValueReported.subscribe(this, [this](std::int32_t value) { record_.values.push_back(value); });
  // The seats as they stand when a token settles: an online match's
  // characters are chosen after this record begins.
  BoardEvents::tokenSettled.subscribe(this, [this](GameConfi::GameChars who, std::int32_t box) {
    const std::vector<GameConfi::Seat> seats = GameConfi::seatList();
    std::vector<int>* boxes[] = {&record_.boxes1, &record_.boxes2, &record_.boxes3, &record_.boxes4};
    // A token is matched to its seat by character, and the seat's index picks the list: seat index
    // 2 writes to boxes3. Seats past the fourth have no list.
    for (std::size_t i = 0; i < seats.size() && i < 4; ++i) {
      if (seats[i].character == who) boxes[i]->push_back(box);
    }
  });
  BoardEvents::gameEnded.subscribe(this, [this](std::int32_t side) {
    // Only the first end counts; a later gameEnded cannot change the winner.
    if (record_.winner == 0) record_.winner = side;
  });
  // A device that came back to an online match: the match so far is what
  // the room kept, whatever this record heard of it before.
  BoardEvents::matchRebuilt.subscribe(this, [this](std::vector<std::int32_t> values, std::int32_t first) {
    record_.values.assign(values.begin(), values.end());
    record_.throws = static_cast<int>(values.size());
    record_.first = first;
    record_.boxes1.clear();
    record_.boxes2.clear();
    // Replays the values from box 0 for two sides that take strict turns. With first 2 and values
    // 3, 5, 2, side 2 moves by 3, side 1 by 5, then side 2 by 2 from where it stood, so boxes2
    // gets two entries and boxes1 one.
    int boxes[2] = {0, 0};
    int side = first == 2 ? 2 : 1;
    for (const int value : values) {
      boxes[side - 1] = boardRules::boxAfterMove(boxes[side - 1], value);
      (side == 1 ? record_.boxes1 : record_.boxes2).push_back(boxes[side - 1]);
      // Swaps the sides: 3 - 1 is 2 and 3 - 2 is 1.
      side = 3 - side;
    }
  });
}

void BoardTapper::release() {
  // Makes a repeated call harmless: beforeFrame, the destructor and the end of playOne may each
  // call this without sending a second mouse-up.
  if (!pressed_) return;
  InputQueue::mouseUp(0);
  // A tap on a touch screen: the finger leaves with the release, and
  // nothing stays under it until the next tap.
  InputQueue::pointerLifted();
  pressed_ = false;
}

void BoardTapper::beforeFrame(bool gateOpen) {
  // Last frame's press ends before a new one can start, so a press spans exactly one frame of the
  // caller's loop.
  release();
  // Only the change from closed to open plans a tap, so a gate that stays open after a tap gets no
  // second one. A gate that opens at 10.0 s with a drawn delay of 0.4 s is tapped in the first
  // frame at or after 10.4 s.
  if (gateOpen && !gateWasOpen_) tapAt_ = Time::time() + Random::range(minDelay_, maxDelay_);
  gateWasOpen_ = gateOpen;
  if (tapAt_ && Time::time() >= *tapAt_) {
    // The planned moment is used up even when the gate has closed meanwhile; the next opening
    // plans a new one.
    tapAt_.reset();
    if (gateOpen) {
      InputQueue::pointerMoved(pointerOverBoard());
      InputQueue::mouseDown(0);
      pressed_ = true;
    }
  }
}

GameListener::~GameListener() {
  BoardEvents::dieThrown.unsubscribe(this);
  BoardEvents::dieRescued.unsubscribe(this);
  BoardEvents::dieValueReported.unsubscribe(this);
  BoardEvents::tokenSettled.unsubscribe(this);
  BoardEvents::gameEnded.unsubscribe(this);
  BoardEvents::matchRebuilt.unsubscribe(this);
}

namespace {

// One frame of the run: an idle one when nothing would happen in it.
void step(const Options& options, Report& report) {
  Engine& engine = Engine::get();
  ++report.frames;
  // When idleFrame answers false, the same frame is run in full instead, so each call counts one
  // frame either way.
  if (options.fastForward && engine.idleFrame(options.frameTime)) {
    ++report.idleFrames;
  } else {
    engine.frame(options.frameTime);
  }
}

GameRecord playOne(const Options& options, Report& report) {
  Engine& engine = Engine::get();
  GameRecord record;
  // Subscribed before the scene loads, so that events raised while the board wakes are recorded
  // too.
  GameListener listener(record);
  SceneManager::loadScene(kBoardScene);
  engine.frame(0);  // performs the load; the scene wakes
  const double start = Time::time();
  // The stall test measures from the last throw, and lastThrow_ starts at 0. Without this, a game
  // beginning later than stallSeconds on the clock would be stopped after its first frame.
  listener.startedAt(start);
  // The seat that throws first, once the board has started.
  auto readFirst = [&record, first = 0]() mutable {
    // The captured first remembers between calls whether the side is known. record.first cannot
    // tell, since it already holds 1 before anything is read. A controller that still answers 0 is
    // asked again after the next frame.
    if (first != 0) return;
    if (const GameObject* controller = GameObject::find("MainGameObject")) {
      if (const auto* turns = controller->getComponent<MainGameObject>()) first = turns->firstSide();
    }
    if (first != 0) record.first = first;
  };
  readFirst();

  BoardTapper tapper(options.minTapDelay, options.maxTapDelay);
  while (record.winner == 0) {
    // The press has to be queued before the step, so that this frame's input already holds it.
    tapper.beforeFrame(DieApplyFource::enableClickNow);
    step(options, report);
    readFirst();
    const double now = Time::time();
    // Two limits: the gap since the last throw and the length of the whole game. With a
    // stallSeconds of 60 and a last throw at 100 s, the game stops in the first frame past 160 s.
    // The winner stays 0.
    if (now - listener.lastThrow() > options.stallSeconds || now - start > options.maxGameSeconds) {
      record.stalled = true;
      log::warn("autoplay: game stopped at {:.1f} s of game time: no throw for {:.1f} s", now - start,
                now - listener.lastThrow());
      break;
    }
  }
  tapper.release();
  record.gameSeconds = Time::time() - start;
  return record;
}

// Leaves the board as a player does: an interstitial, and a wait for its
// end. Answers whether an ad was asked for, and in `ended` whether its end
// came in time.
bool adAfterGame(const Options& options, Report& report, bool& ended) {
  ended = false;
  if (!options.adAfterEachGame || !GameServiceHandler::instance || !GameServiceHandler::instance->adsManager) {
    return false;
  }
  AdManager& ads = *GameServiceHandler::instance->adsManager;
  if (ads.adUnitId.empty()) return false;  // advertising is off
  int ends = 0;
  // The address of this local serves as the subscription key. The handler holds a reference to
  // ends, so it must be unsubscribed before the function returns.
  const int key = 0;
  // Subscribed before the ad is asked for, so that an end announced during the request itself is
  // counted.
  AdManager::OnAdEnd.subscribe(&key, [&ends](std::string, AdManager::AdEndStatus) { ++ends; });
  ads.LoadFullScreenAd(true);
  // Waits in game time, by running frames. They count in report.frames, but not in the game's
  // gameSeconds, which playOne has already fixed.
  const double until = Time::time() + options.adWaitSeconds;
  while (ends == 0 && Time::time() < until) step(options, report);
  AdManager::OnAdEnd.unsubscribe(&key);
  if (ends == 0) log::warn("autoplay: the interstitial after a game did not end within {:.0f} s", options.adWaitSeconds);
  ended = ends > 0;
  return true;
}

}  // namespace

namespace {

// The settings the board reads, for the options' seats and rules. The
// classic game leaves the seats empty: the classic two sides.
void applySeats(const Options& options) {
  GameConfi::rules = options.rules;
  GameConfi::charMoveSpeed = options.speed;
  GameConfi::gamesBegun = 0;
  GameConfi::seats.clear();
  const bool classic = options.seats == 2 && options.persons == std::vector<int>{1};
  if (classic) return;
  // Seats 1 and 2 keep the two players' characters; further seats take the first unused ones in
  // enum order. If characters 0 and 2 were taken, seats 3 and 4 would get 1 and 3.
  std::vector<GameConfi::GameChars> characters{GameConfi::charPlayer1, GameConfi::charPlayer2};
  for (int c = 0; c < GameConfi::kCharacterCount && static_cast<int>(characters.size()) < options.seats; ++c) {
    const auto character = static_cast<GameConfi::GameChars>(c);
    if (std::find(characters.begin(), characters.end(), character) == characters.end()) {
      characters.push_back(character);
    }
  }
  // Seat numbers start at 1 and the list at 0. The lookup relies on kCharacterCount being at least
  // options.seats, or the list would be too short.
  for (int seat = 1; seat <= options.seats; ++seat) {
    const bool person = std::find(options.persons.begin(), options.persons.end(), seat) != options.persons.end();
    GameConfi::seats.push_back({characters[static_cast<std::size_t>(seat - 1)], person, ""});
  }
}

}  // namespace

Report run(const Options& options) {
  Report report;
  report.games = options.games;
  report.seed = options.seed;
  report.rules = boardRules::ruleSetName(options.rules);
  report.seats = options.seats;
  report.persons = options.persons;
  applySeats(options);
  // Seeded once for the whole run, not per game: a later game depends on the draws of those before
  // it and cannot be repeated alone from this seed.
  Random::seed(options.seed);
  const bool keptSavedGame = savedGame::enabled;
  savedGame::enabled = options.keepSavedGame;
  // No window looks at development lines here.
  const bool keptLines = s3d::debugdraw::kept();
  s3d::debugdraw::setKept(false);
  const auto wallStart = std::chrono::steady_clock::now();
  for (int game = 0; game < options.games; ++game) {
    GameRecord record = playOne(options, report);
    if (record.stalled) {
      ++report.stalled;
    } else {
      ++report.completed;
      if (record.winner == 1) ++report.side1Wins;
      if (record.winner == 2) ++report.side2Wins;
      if (record.winner == 3) ++report.side3Wins;
      if (record.winner == 4) ++report.side4Wins;
    }
    report.throws += record.throws;
    report.rescues += record.rescues;
    for (int value : record.values) {
      // The check keeps the array index within 0 to 5; a face 6 is counted at index 5. Other
      // values still appear in the game's own list.
      if (value >= 1 && value <= 6) ++report.faceCounts[static_cast<std::size_t>(value - 1)];
    }
    report.gameSeconds += record.gameSeconds;
    // The record is moved away here, so everything read from it has to come before.
    report.perGame.push_back(std::move(record));
    bool ended = false;
    // Stalled games are followed by an ad as well.
    if (adAfterGame(options, report, ended)) {
      ++report.adsAsked;
      report.adsEnded += ended ? 1 : 0;
    }
  }
  // Includes the scene loads and the waits for ads, which gameSeconds leaves out.
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  savedGame::enabled = keptSavedGame;
  s3d::debugdraw::setKept(keptLines);
  return report;
}

std::string toJson(const Report& report) {
  // The ordered variant keeps members in the order they are added; the plain json type would sort
  // them by name.
  nlohmann::ordered_json j;
  j["games"] = report.games;
  j["seed"] = report.seed;
  // Named only when they are not the classic game's, so that its report
  // stays what it always was.
  const bool moreSeats = report.seats != 2;
  if (report.rules != "classic") j["rules"] = report.rules;
  if (moreSeats || report.persons != std::vector<int>{1}) {
    j["seats"] = report.seats;
    j["persons"] = report.persons;
  }
  j["completed"] = report.completed;
  j["stalled"] = report.stalled;
  j["side1Wins"] = report.side1Wins;
  j["side2Wins"] = report.side2Wins;
  if (moreSeats) {
    j["side3Wins"] = report.side3Wins;
    j["side4Wins"] = report.side4Wins;
  }
  j["throws"] = report.throws;
  j["faceCounts"] = report.faceCounts;
  j["rescues"] = report.rescues;
  j["gameSeconds"] = report.gameSeconds;
  j["wallSeconds"] = report.wallSeconds;
  j["adsAsked"] = report.adsAsked;
  j["adsEnded"] = report.adsEnded;
  nlohmann::ordered_json games = nlohmann::ordered_json::array();
  for (const GameRecord& g : report.perGame) {
    nlohmann::ordered_json one;
    // A stalled game has no flag of its own here; its winner of 0 marks it.
    one["winner"] = g.winner;
    one["throws"] = g.throws;
    one["values"] = g.values;
    one["boxes1"] = g.boxes1;
    one["boxes2"] = g.boxes2;
    if (moreSeats) {
      one["boxes3"] = g.boxes3;
      one["boxes4"] = g.boxes4;
    }
    // Left out for the usual value, so a reader has to take a missing member as seat 1.
    if (g.first != 1) one["first"] = g.first;
    one["gameSeconds"] = g.gameSeconds;
    games.push_back(std::move(one));
  }
  j["perGame"] = std::move(games);
  return j.dump(2);
}

bool writeReport(const Report& report, const std::string& path, std::string& error) {
  return s3d::files::writeFileAtomically(path, toJson(report) + "\n", 0644, error);
}

std::string summaryLine(const Report& report) {
  // Both quotients fall back to 0 where the divisor is not positive. As an example, 600 s of game
  // time played in 2 s gives a speed of 300x.
  const double perGame = report.games > 0 ? report.wallSeconds / report.games : 0;
  const double speed = report.wallSeconds > 0 ? report.gameSeconds / report.wallSeconds : 0;
  std::string wins = fmt::format("side 1 won {}, side 2 won {}", report.side1Wins, report.side2Wins);
  // With three seats side 4 is named too, with 0 wins.
  if (report.seats > 2) wins += fmt::format(", side 3 won {}, side 4 won {}", report.side3Wins, report.side4Wins);
  if (report.rules != "classic") wins += " (rules " + report.rules + ")";
  return fmt::format(
      "autoplay: {} games (seed {}): {} completed, {} stalled; {}; {} throws, faces "
      "{}/{}/{}/{}/{}/{}, {} rescues; {} of {} ads ended; {:.1f} s of game time in {:.2f} s ({:.3f} s a game, {:.0f}x)",
      report.games, report.seed, report.completed, report.stalled, wins, report.throws,
      report.faceCounts[0], report.faceCounts[1], report.faceCounts[2], report.faceCounts[3], report.faceCounts[4],
      report.faceCounts[5], report.rescues, report.adsEnded, report.adsAsked, report.gameSeconds, report.wallSeconds, perGame, speed);
}

}  // namespace autoplay
