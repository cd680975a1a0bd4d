// The record of one game on the board, enough to play it again to the same
// end: its seed, its options (the seats with their characters, persons and
// names, the rule set, the tokens' speed, the seat that threw first, local
// or online and which side this device played), every die value in order,
// and the moments the players tapped to throw. The boxes each token came to
// rest on and the winner are kept too, so a replay can tell that it reached
// the same end. The board's GameReplayRecorder fills it while a game is
// played and keeps the last finished game for the end panel's "Save replay".
//
// Version 1 records (the classic game for two) lack the seats, the speed
// and the first seat, and name the rules "default": a member that is absent
// reads as that classic game's value, so they play as they always did.
#pragma once

#include "board/GameConfi.h"
#include "board/RuleSet.h"
#include "platform/core/Script.h"
#include "platform/records/Record.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One seat of a game on one screen.
struct ReplaySeat {
  std::int32_t character = 0;  // GameConfi::GameChars
  bool person = false;         // else the computer threw for it
  std::string name;            // empty: the classic texts
};
S3D_RECORD(ReplaySeat, character, person, name)

struct GameReplay {
  // Absent in no record; a record that lacks it is taken as the first.
  std::int32_t version = 1;
  std::string kind = "local";  // "local" against the computer, or "online"
  std::int64_t seed = 0;       // the run's random seed (0: none was given)
  std::string rules = "classic";  // boardRules::ruleSetName ("default" in version 1)
  std::int32_t player1 = 0;  // GameConfi::GameChars of side 1
  std::int32_t player2 = 0;
  std::int32_t localSide = 1;  // online: the side this device played
  std::vector<std::int32_t> values;
  // Game seconds after the board's start at which this device's player
  // tapped a throw.
  std::vector<double> taps;
  std::vector<std::int32_t> boxes1;  // side 1's box after each of its moves
  std::vector<std::int32_t> boxes2;
  std::int32_t winner = 0;  // the seat that won, 1 to the seats
  // From version 2 on. No seats: the classic two sides, player1 for the
  // person and player2 for the computer.
  std::vector<ReplaySeat> seats;
  std::int32_t speed = 1;  // the tokens' boxes a second
  std::int32_t first = 1;  // the seat that threw first
  std::vector<std::int32_t> boxes3;  // with three or four seats
  std::vector<std::int32_t> boxes4;
};
S3D_RECORD(GameReplay, version, kind, seed, rules, player1, player2, localSide, values, taps, boxes1, boxes2, winner,
           seats, speed, first, boxes3, boxes4)

namespace gameReplay {

// The version this build writes; it reads this one and every earlier one.
inline constexpr std::int32_t kVersion = 2;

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

// The seats the record was played with (the classic two when it names
// none), its rule set, and the boxes of the seat (1 to 4) after each move.
// Only for a record fromText accepted.
std::vector<GameConfi::Seat> seatsOf(const GameReplay& replay);
boardRules::RuleSet rulesOf(const GameReplay& replay);
const std::vector<std::int32_t>& boxesOf(const GameReplay& replay, int seat);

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
  std::vector<GameConfi::GameChars> characters_;  // the seats', in turn order
  double startedAt_ = 0;
  bool resumed_ = false;
  // The record was handed over as the last game's replay at the end.
  bool kept_ = false;
};
