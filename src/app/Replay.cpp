/*
 * Reads and writes recorded games, and plays one again on the real board. Playback puts the
 * record's settings in place when constructed, imposes the recorded die values as the die is
 * thrown and taps for the persons; its destructor puts the former settings back. Two drivers share
 * it: play() loops over frames headless, and ReplayInScene takes one step in each update of a
 * running scene. Both follow the same order: Playback exists before the board loads,
 * boardStarted() comes once the board is up, then over() and beforeFrame() alternate until over()
 * is true, and result() compares the outcome with the record.
 */
#include "app/Replay.h"

#include "board/BoardEvents.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "board/SavedGame.h"
#include "dice/DieApplyFource.h"
#include "dice/DisplayDieValue.h"
#include "engine/core/Engine.h"
#include "engine/files/OwnedFile.h"
#include "engine/input/InputQueue.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

using namespace s3d;

namespace replay {

// On failure `out` is left as it was and `error` says why; the text is parsed into a value of its
// own first and moved over only when it is whole.
bool readFile(const std::string& path, GameReplay& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("cannot read the replay \"{}\"", path);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  std::optional<GameReplay> read = gameReplay::fromText(text.str(), why);
  if (!read) {
    error = fmt::format("\"{}\" is not a replay this game can play: {}", path, why);
    return false;
  }
  out = std::move(*read);
  return true;
}

bool writeFile(const GameReplay& replay, const std::string& path, std::string& error) {
  return files::writeFileAtomically(path, gameReplay::toText(replay) + "\n", 0644, error);
}

// Answers the path of the written file, or an empty string with `error` set. A folder that exists
// already is no error.
std::string saveInDataFolder(const std::filesystem::path& dataDir, const GameReplay& replay, std::string& error) {
  const std::filesystem::path folder = dataDir / "replays";
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    error = fmt::format("cannot make the folder {}: {}", folder.string(), made.message());
    return {};
  }
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::filesystem::path file;
  // The name is the time in seconds, so games saved within one second need a suffix: with stamp
  // 100 the first is replay-100.json, the next replay-100-1.json. The bound on n keeps the search
  // finite, and a failing exists() counts as a free name, which leaves the write to report the
  // trouble.
  for (int n = 0;; ++n) {
    file = folder / (n == 0 ? fmt::format("replay-{}.json", stamp) : fmt::format("replay-{}-{}.json", stamp, n));
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored) || n >= 999) break;
  }
  if (!writeFile(replay, file.string(), error)) return {};
  return file.string();
}

namespace {

// Empty when the lists are equal, which result() takes as "no difference". The position counts
// from 0, and where one list is the start of the other it is the shorter one's length: {3, 5}
// against {3, 5, 6} differs at 2.
template <class T>
std::string firstDifference(const char* what, const std::vector<T>& played, const std::vector<T>& recorded) {
  if (played == recorded) return {};
  std::size_t i = 0;
  while (i < played.size() && i < recorded.size() && played[i] == recorded[i]) ++i;
  return fmt::format("{} differ at {}: played {} of them, recorded {}", what, i, played.size(), recorded.size());
}

}  // namespace

// The initializers copy the global settings at the moment a Kept is made, so it must be made
// before applyRecord() overwrites them. A setting added to applyRecord() needs a field here and a
// line in ~Playback().
struct Playback::Kept {
  bool multiplayer = GameConfi::isMultiplayerGame;
  GameConfi::GameChars player1 = GameConfi::charPlayer1;
  GameConfi::GameChars player2 = GameConfi::charPlayer2;
  std::vector<GameConfi::Seat> seats = GameConfi::seats;
  boardRules::RuleSet rules = GameConfi::rules;
  std::int32_t speed = GameConfi::charMoveSpeed;
  std::int32_t first = GameConfi::firstSeatOfReplay;
  bool savedGameEnabled = savedGame::enabled;
};

namespace {
// The record's game as the settings the board reads; answers what they were.
std::unique_ptr<Playback::Kept> applyRecord(const GameReplay& replay) {
  auto kept = std::make_unique<Playback::Kept>();
  Random::seed(static_cast<std::uint64_t>(replay.seed));
  // Off for a record of an online game too: the replay runs on this device alone, without a room.
  GameConfi::isMultiplayerGame = false;
  GameConfi::charPlayer1 = static_cast<GameConfi::GameChars>(replay.player1);
  GameConfi::charPlayer2 = static_cast<GameConfi::GameChars>(replay.player2);
  // The classic game keeps its classic texts; any other seats are named.
  GameConfi::seats = replay.seats.empty() ? std::vector<GameConfi::Seat>{} : gameReplay::seatsOf(replay);
  GameConfi::rules = gameReplay::rulesOf(replay);
  GameConfi::charMoveSpeed = replay.speed;
  GameConfi::firstSeatOfReplay = replay.first;
  // A replay is not a game of the player's: nothing to resume afterwards.
  savedGame::enabled = false;
  return kept;
}
}  // namespace

Playback::Playback(const GameReplay& replay)
    : replay_(replay), kept_(applyRecord(replay_)), listener_(result_.game) {
  // Every throw lands on its recorded value.
  BoardEvents::dieThrown.subscribe(this, [this] {
    // Throws beyond the record keep the value they come with; result() then reports the longer
    // list as a difference.
    if (nextValue_ >= replay_.values.size()) return;
    DieApplyFource* die = DieApplyFource::myObj.get();
    auto* reading = die ? die->getComponent<DisplayDieValue>() : nullptr;
    if (reading) {
      reading->setDiceValue(replay_.values[nextValue_]);
    } else {
      log::error("replay: the board has no die to impose {} on", replay_.values[nextValue_]);
    }
    // Counted even when no die was found, so that later throws still get the value of their own
    // position.
    ++nextValue_;
  });
}

// A press still held is released first, so that the button does not stay down for whatever runs
// next. The handler captures `this` and must be unsubscribed before the object goes.
Playback::~Playback() {
  if (pressed_) InputQueue::mouseUp(0);
  BoardEvents::dieThrown.unsubscribe(this);
  GameConfi::isMultiplayerGame = kept_->multiplayer;
  GameConfi::charPlayer1 = kept_->player1;
  GameConfi::charPlayer2 = kept_->player2;
  GameConfi::seats = kept_->seats;
  GameConfi::rules = kept_->rules;
  GameConfi::charMoveSpeed = kept_->speed;
  GameConfi::firstSeatOfReplay = kept_->first;
  savedGame::enabled = kept_->savedGameEnabled;
}

// `now` is the zero point for the recorded tap times and for the game's length, so it is to be
// called once, at the board's first frame.
void Playback::boardStarted(double now) {
  started_ = true;
  start_ = now;
  listener_.startedAt(now);
}

void Playback::beforeFrame() {
  // A tap lasts one frame: pressed in one call, released at the start of the next.
  if (pressed_) {
    InputQueue::mouseUp(0);
    pressed_ = false;
  }
  if (!started_) return;
  if (!firstRead_) {
    // The seat that threw first, once the board's scripts have started.
    if (const GameObject* controller = GameObject::find("MainGameObject")) {
      const auto* turns = controller->getComponent<MainGameObject>();
      if (turns && turns->firstSide() != 0) {
        result_.game.first = turns->firstSide();
        firstRead_ = true;
      }
    }
  }
  // The persons' taps: at the recorded moments, each as soon after it as
  // the die may be thrown; online (the other device's player threw half
  // of them) and after the recorded ones, a quick tap once the gate opens.
  const bool recordedTaps = replay_.kind == "local";
  const double now = Time::time() - start_;
  const bool gate = DieApplyFource::enableClickNow;
  if (gate && gateOpenedAt_ < 0) gateOpenedAt_ = now;
  // -1 marks a closed gate, so each opening starts its own 0.3 s wait.
  if (!gate) gateOpenedAt_ = -1;
  // With a recorded tap at 2.0, a gate open since 1.5 is tapped at 2.0, and one that opens at 2.4
  // is tapped at 2.4. Without a recorded tap left, a gate that opened at 5.0 is tapped in the
  // first frame from 5.3 on.
  const bool due = recordedTaps && nextTap_ < replay_.taps.size() ? now >= replay_.taps[nextTap_]
                                                                   : gateOpenedAt_ >= 0 && now >= gateOpenedAt_ + 0.3;
  // No tap once the recorded values are used up, as the throw would have no value to land on.
  if (gate && due && nextValue_ < replay_.values.size()) {
    InputQueue::pointerMoved(autoplay::pointerOverBoard());
    InputQueue::mouseDown(0);
    pressed_ = true;
    ++nextTap_;
  }
}

// Ends on a winner, or when no throw has come for stallSeconds of game time. A stall is stored in
// the result, which also keeps the warning to one line if this is asked again.
bool Playback::over(double stallSeconds) {
  if (result_.game.winner != 0) return true;
  if (started_ && Time::time() - listener_.lastThrow() > stallSeconds) {
    if (!result_.game.stalled) {
      log::warn("replay: no throw for {:.0f} s after {} of {} values", stallSeconds, result_.game.values.size(),
                replay_.values.size());
    }
    result_.game.stalled = true;
    return true;
  }
  return false;
}

// Works on a copy, so it can be asked at any time. Only the first difference is kept, looked for
// in the order values, boxes of sides 1 to 4, winner: a wrong die value explains the wrong boxes
// that follow from it.
Result Playback::result() const {
  Result result = result_;
  result.game.gameSeconds = started_ ? Time::time() - start_ : 0;
  // firstDifference() takes both lists with one element type, hence the copies into int.
  const std::vector<int> values(replay_.values.begin(), replay_.values.end());
  result.difference = firstDifference("the die values", result.game.values, values);
  const std::vector<int>* played[] = {&result.game.boxes1, &result.game.boxes2, &result.game.boxes3,
                                      &result.game.boxes4};
  for (int seat = 1; seat <= 4 && result.difference.empty(); ++seat) {
    const std::vector<std::int32_t>& recorded = gameReplay::boxesOf(replay_, seat);
    const std::string what = fmt::format("side {}'s boxes", seat);
    result.difference = firstDifference(what.c_str(), *played[seat - 1], std::vector<int>(recorded.begin(), recorded.end()));
  }
  if (result.difference.empty() && result.game.winner != replay_.winner) {
    result.difference = fmt::format("side {} won, side {} in the record", result.game.winner, replay_.winner);
  }
  result.sameEnd = result.difference.empty();
  return result;
}

Result play(const GameReplay& replay, const autoplay::Options& options) {
  Engine& engine = Engine::get();
  // Made before the scene loads, so that the board finds the record's settings when it starts.
  Playback playback(replay);
  SceneManager::loadScene(autoplay::kBoardScene);
  // The load is performed in this frame; with a step of 0 no game time passes before the clock is
  // started.
  engine.frame(0);
  playback.boardStarted(Time::time());
  while (!playback.over(options.stallSeconds)) {
    playback.beforeFrame();
    // With fastForward, idleFrame() gets the first try at the step, and a full frame runs only
    // when it answers false.
    if (!(options.fastForward && engine.idleFrame(options.frameTime))) engine.frame(options.frameTime);
  }
  return playback.result();
}

namespace {

// The window's driver: one frame of the playback in each update, from the
// board's first frame until the game is over; gone with the board.
class ReplayInScene : public Script {
 public:
  ReplayInScene(GameObject& owner, const GameReplay& replay, std::function<void(const Result&)> ended)
      : Script(owner), playback_(replay), ended_(std::move(ended)) {}

 protected:
  void update() override {
    const bool onBoard = SceneManager::activeSceneName() == autoplay::kBoardScene;
    // The board may not be loaded yet when this object is made, so the updates before it only
    // wait.
    if (!playback_.started()) {
      if (onBoard) playback_.boardStarted(Time::time());
      return;
    }
    if (!onBoard) {
      // The player left the board: the playback ends here.
      if (!reported_) report();
      // Playback goes with this object, and its destructor restores the settings. Until the board
      // is left they stay the record's, also while the finished game is still on show.
      destroy(gameObject());
      return;
    }
    // `ended` is called once; afterwards the object idles without tapping.
    if (reported_) return;
    if (playback_.over(kStallSeconds)) {
      report();
      return;
    }
    playback_.beforeFrame();
  }

 private:
  static constexpr double kStallSeconds = 60;
  void report() {
    reported_ = true;
    if (ended_) ended_(playback_.result());
  }

  Playback playback_;
  std::function<void(const Result&)> ended_;
  bool reported_ = false;
};

}  // namespace

// Call it before loading the board scene: the settings are applied here, and the object has to
// survive that load to drive the board.
void playInScene(const GameReplay& replay, std::function<void(const Result&)> ended) {
  GameObject& object = createObject("Replay");
  dontDestroyOnLoad(object);
  object.addComponent<ReplayInScene>(replay, std::move(ended));
}

}  // namespace replay
