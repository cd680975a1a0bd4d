// The record of one game on the board, enough to play it again to the same
// end: its seed, its options (the characters, the rule set, local or
// online and which side this device played), every die value in order, and
// the moments the player tapped to throw. The boxes each token came to rest
// on and the winner are kept too, so a replay can tell that it reached the
// same end. The board's GameReplayRecorder fills it while a game is played
// and keeps the last finished game for the end panel's "Save replay".
#pragma once

#include "platform/core/Script.h"
#include "platform/records/Record.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct GameReplay {
  std::int32_t version = 1;
  std::string kind = "local";  // "local" against the computer, or "online"
  std::int64_t seed = 0;       // the run's random seed (0: none was given)
  std::string rules = "default";
  std::int32_t player1 = 0;  // GameConfi::GameChars of side 1
  std::int32_t player2 = 0;
  std::int32_t localSide = 1;  // online: the side this device played
  std::vector<std::int32_t> values;
  // Game seconds after the board's start at which this device's player
  // tapped a throw.
  std::vector<double> taps;
  std::vector<std::int32_t> boxes1;  // side 1's box after each of its moves
  std::vector<std::int32_t> boxes2;
  std::int32_t winner = 0;  // 1 or 2
};
S3D_RECORD(GameReplay, version, kind, seed, rules, player1, player2, localSide, values, taps, boxes1, boxes2, winner)

namespace gameReplay {

inline constexpr std::int32_t kVersion = 1;

// The seed the run was started with, written into every record.
inline std::int64_t runSeed = 0;
// The last game played to its end on this run.
inline std::optional<GameReplay> last;
// Writes a record where the program keeps its files and answers the path,
// or "" with the reason in `error`; set by the program (no file can be
// written without one).
inline std::function<std::string(const GameReplay&, std::string& error)> saver;

std::string toText(const GameReplay& replay);
// The record in the text, or none with the reason in `why` when it is not a
// game this build can play again.
std::optional<GameReplay> fromText(const std::string& text, std::string& why);

}  // namespace gameReplay

// On the board: records the game being played into a GameReplay, and keeps
// it as gameReplay::last when the game ends.
class GameReplayRecorder : public s3d::Script {
 public:
  explicit GameReplayRecorder(s3d::GameObject& owner);
  ~GameReplayRecorder() override;

  const GameReplay& record() const { return record_; }

 protected:
  void start() override;
  bool idle() const override { return true; }

 private:
  GameReplay record_;
  double startedAt_ = 0;
  bool resumed_ = false;
};
