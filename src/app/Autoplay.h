// Headless autoplay: whole games against the computer, played as fast as
// the processor allows, for balancing and for checking the rules. Side 1's
// taps are made as a player would make them: a press of "Fire1" with the
// pointer over the board, a short random moment after the die's tap gate
// has opened. Each game runs until the turn controller's endGame; a game in
// which no throw comes for a minute of game time is stopped as stalled.
//
// With the long-lived services object alive (a start through the boot
// scene's work), each game is left as a player leaves the board: an
// interstitial is asked for and the run waits for its end (headless ads
// close by themselves), so a long run exercises the services too.
//
// The board scene must be registered under "boardGame" before run().
#pragma once

#include "board/RuleSet.h"
#include "platform/math/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace autoplay {

inline constexpr const char* kBoardScene = "boardGame";

// Where a simulated player puts the pointer to tap the board: over a random
// tile the camera shows with no control on top of it, else the middle of the
// screen (which the board camera always turns toward the board).
s3d::Vec2 pointerOverBoard();

// Taps the board as a player does: a random moment (minDelay to maxDelay
// seconds of game time) after the throw gate opens, a press over the board,
// released before the next frame. Call beforeFrame once per frame.
class BoardTapper {
 public:
  BoardTapper(float minDelay, float maxDelay) : minDelay_(minDelay), maxDelay_(maxDelay) {}
  ~BoardTapper() { release(); }
  BoardTapper(const BoardTapper&) = delete;
  BoardTapper& operator=(const BoardTapper&) = delete;

  // Releases last frame's press, then presses when the gate has been open
  // long enough.
  void beforeFrame(bool gateOpen);
  // Releases a press still held.
  void release();

 private:
  float minDelay_;
  float maxDelay_;
  bool gateWasOpen_ = false;
  bool pressed_ = false;
  std::optional<double> tapAt_;
};

struct Options {
  int games = 1;
  std::uint64_t seed = 1;
  // A game with no throw for this long (game seconds) is stopped as stalled.
  double stallSeconds = 60;
  // A game still going after this long (game seconds) is stopped as stalled.
  double maxGameSeconds = 4 * 3600;
  // Wall time each frame covers; game time runs at the same pace.
  float frameTime = 1.0f / 60.0f;
  // The player's reaction after the tap gate opens, in game seconds.
  float minTapDelay = 0.15f;
  float maxTapDelay = 0.6f;
  // With the services object alive: ask for an interstitial after each
  // game, and wait at most this long (game seconds) for its end.
  bool adAfterEachGame = true;
  double adWaitSeconds = 30;
  // Frames in which everything sleeps and nothing is due run as idle frames
  // (s3d::Engine::idleFrame): the same game, the same report, in less time.
  bool fastForward = true;
  // Keep the record of the game under way for a resume (SavedGame.h), as a
  // player's game does; off for the thousands of games of a balancing run.
  bool keepSavedGame = false;
  // The house rules of every game.
  boardRules::RuleSet rules;
  // Seats at the board (2 to 4), and those a simulated person taps for
  // (seat numbers); the others are the computer's. The classic game: two
  // seats, a person on seat 1.
  int seats = 2;
  std::vector<int> persons{1};
  // Board units per second of a walking token.
  int speed = 1;
};

struct GameRecord {
  int winner = 0;  // the seat that won; 0 when the game stalled
  bool stalled = false;
  int throws = 0;
  int rescues = 0;
  std::vector<int> values;  // the die values reported, in order
  std::vector<int> boxes1;  // side 1's box after each of its moves
  std::vector<int> boxes2;  // side 2's box after each of its moves
  std::vector<int> boxes3;  // with three or four seats, the same for them
  std::vector<int> boxes4;
  int first = 1;  // the seat that threw first
  double gameSeconds = 0;
};

// Records one game's events (throws, rescues, die values, the tokens'
// resting boxes, the winner) into a record for as long as it lives.
class GameListener {
 public:
  explicit GameListener(GameRecord& record);
  ~GameListener();
  GameListener(const GameListener&) = delete;
  GameListener& operator=(const GameListener&) = delete;

  // Game time of the last throw (or of the start), for the stall test.
  double lastThrow() const { return lastThrow_; }
  void startedAt(double time) { lastThrow_ = time; }

 private:
  GameRecord& record_;
  double lastThrow_ = 0;
};

struct Report {
  int games = 0;
  std::uint64_t seed = 0;
  int completed = 0;
  int stalled = 0;
  int side1Wins = 0;
  int side2Wins = 0;
  int side3Wins = 0;
  int side4Wins = 0;
  // The rule set's name and the seats; the report names them when they
  // are not the classic game's.
  std::string rules = "classic";
  int seats = 2;
  std::vector<int> persons{1};
  int throws = 0;
  std::array<int, 6> faceCounts{};  // faces 1..6 of every reported value
  int rescues = 0;
  double gameSeconds = 0;
  double wallSeconds = 0;
  // Frames run, and of those the idle ones (not in the JSON report, which
  // stays the same with and without fast-forward).
  std::int64_t frames = 0;
  std::int64_t idleFrames = 0;
  int adsAsked = 0;  // interstitials asked for after a game
  int adsEnded = 0;  // of those, the ones whose end was announced
  std::vector<GameRecord> perGame;
};

// Plays the games. Seeds the process's random numbers with options.seed.
Report run(const Options& options);

// The report as JSON text (member order as in Report).
std::string toJson(const Report& report);
// Writes the JSON report to the file; false with a reason on failure.
bool writeReport(const Report& report, const std::string& path, std::string& error);
// One line for the console.
std::string summaryLine(const Report& report);

}  // namespace autoplay
