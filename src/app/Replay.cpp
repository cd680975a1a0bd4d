#include "app/Replay.h"

#include "board/BoardEvents.h"
#include "board/GameConfi.h"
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

#include <chrono>
#include <fstream>
#include <sstream>

using namespace s3d;

namespace replay {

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
  for (int n = 0;; ++n) {
    file = folder / (n == 0 ? fmt::format("replay-{}.json", stamp) : fmt::format("replay-{}-{}.json", stamp, n));
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored) || n >= 999) break;
  }
  if (!writeFile(replay, file.string(), error)) return {};
  return file.string();
}

namespace {

template <class T>
std::string firstDifference(const char* what, const std::vector<T>& played, const std::vector<T>& recorded) {
  if (played == recorded) return {};
  std::size_t i = 0;
  while (i < played.size() && i < recorded.size() && played[i] == recorded[i]) ++i;
  return fmt::format("{} differ at {}: played {} of them, recorded {}", what, i, played.size(), recorded.size());
}

}  // namespace

Result play(const GameReplay& replay, const autoplay::Options& options) {
  Engine& engine = Engine::get();
  Result result;
  autoplay::GameRecord& game = result.game;
  Random::seed(static_cast<std::uint64_t>(replay.seed));
  GameConfi::isMultiplayerGame = false;
  GameConfi::charPlayer1 = static_cast<GameConfi::GameChars>(replay.player1);
  GameConfi::charPlayer2 = static_cast<GameConfi::GameChars>(replay.player2);
  // A replay is not a game of the player's: nothing to resume afterwards.
  const bool keptSavedGame = savedGame::enabled;
  savedGame::enabled = false;

  // Every throw lands on its recorded value.
  std::size_t nextValue = 0;
  const int key = 0;
  BoardEvents::dieThrown.subscribe(&key, [&] {
    if (nextValue >= replay.values.size()) return;
    DieApplyFource* die = DieApplyFource::myObj.get();
    auto* reading = die ? die->getComponent<DisplayDieValue>() : nullptr;
    if (reading) {
      reading->setDiceValue(replay.values[nextValue]);
    } else {
      log::error("replay: the board has no die to impose {} on", replay.values[nextValue]);
    }
    ++nextValue;
  });

  autoplay::GameListener listener(game);
  SceneManager::loadScene(autoplay::kBoardScene);
  engine.frame(0);
  const double start = Time::time();
  listener.startedAt(start);

  // The player's taps: at the recorded moments, each as soon after it as
  // the die may be thrown; online (the other device's player threw half
  // of them) and after the recorded ones, a quick tap once the gate opens.
  const bool recordedTaps = replay.kind == "local";
  std::size_t nextTap = 0;
  bool pressed = false;
  double gateOpenedAt = -1;  // -1 while the gate is shut
  while (game.winner == 0) {
    if (pressed) {
      InputQueue::mouseUp(0);
      pressed = false;
    }
    const double now = Time::time() - start;
    const bool gate = DieApplyFource::enableClickNow;
    if (gate && gateOpenedAt < 0) gateOpenedAt = now;
    if (!gate) gateOpenedAt = -1;
    const bool due = recordedTaps && nextTap < replay.taps.size() ? now >= replay.taps[nextTap]
                                                                    : gateOpenedAt >= 0 && now >= gateOpenedAt + 0.3;
    if (gate && due && nextValue < replay.values.size()) {
      InputQueue::pointerMoved(autoplay::pointerOverBoard());
      InputQueue::mouseDown(0);
      pressed = true;
      ++nextTap;
    }
    if (!(options.fastForward && engine.idleFrame(options.frameTime))) engine.frame(options.frameTime);
    if (Time::time() - listener.lastThrow() > options.stallSeconds) {
      game.stalled = true;
      log::warn("replay: no throw for {:.0f} s after {} of {} values", options.stallSeconds, game.values.size(),
                replay.values.size());
      break;
    }
  }
  if (pressed) InputQueue::mouseUp(0);
  game.gameSeconds = Time::time() - start;
  BoardEvents::dieThrown.unsubscribe(&key);
  savedGame::enabled = keptSavedGame;

  const std::vector<int> values(replay.values.begin(), replay.values.end());
  const std::vector<int> boxes1(replay.boxes1.begin(), replay.boxes1.end());
  const std::vector<int> boxes2(replay.boxes2.begin(), replay.boxes2.end());
  result.difference = firstDifference("the die values", game.values, values);
  if (result.difference.empty()) result.difference = firstDifference("side 1's boxes", game.boxes1, boxes1);
  if (result.difference.empty()) result.difference = firstDifference("side 2's boxes", game.boxes2, boxes2);
  if (result.difference.empty() && game.winner != replay.winner) {
    result.difference = fmt::format("side {} won, side {} in the record", game.winner, replay.winner);
  }
  result.sameEnd = result.difference.empty();
  return result;
}

}  // namespace replay
