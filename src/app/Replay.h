// Plays a recorded game (board/GameReplay.h) again, headless or in the
// window: the board with the recorded seats, rules, speed, first seat and
// seed, every throw landing on its recorded value (the value is imposed on
// the die, as an online match imposes the thrower's value on the other
// device), and the persons' taps at their recorded moments (a match
// recorded online, or a record without taps, taps as soon as the die may
// be thrown). The played game's values, boxes and winner are compared with
// the record's.
#pragma once

#include "app/Autoplay.h"
#include "board/GameReplay.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace replay {

// Reads a record; false with a message saying what is wrong with the file.
bool readFile(const std::string& path, GameReplay& out, std::string& error);
// Writes a record atomically; false with the reason.
bool writeFile(const GameReplay& replay, const std::string& path, std::string& error);
// Where the end panel's "Save replay" writes: replays/ in the data folder,
// one file a game, named by the time it was saved. Answers the file's path,
// or "" with the reason.
std::string saveInDataFolder(const std::filesystem::path& dataDir, const GameReplay& replay, std::string& error);

struct Result {
  autoplay::GameRecord game;  // what the playback did
  bool sameEnd = false;       // the same values, boxes and winner as recorded
  std::string difference;     // the first difference, when not
};

// The playback of one record, frame by frame, for either driver: while it
// lives the game's settings are the record's (and the saved game is left
// alone); it imposes each throw's value, and beforeFrame taps for the
// persons. It gives everything back as it was when it ends.
class Playback {
 public:
  // The settings the playback changed, given back at its end.
  struct Kept;

  explicit Playback(const GameReplay& replay);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // The board has started (its first frame has run) at this game time.
  void boardStarted(double now);
  bool started() const { return started_; }
  // Releases last frame's tap and taps when one is due. The input reaches
  // the board in the frame that follows.
  void beforeFrame();
  // The game has a winner, or has had no throw for `stallSeconds`.
  bool over(double stallSeconds);
  // What was played so far, set against the record.
  Result result() const;

 private:
  const GameReplay replay_;
  std::unique_ptr<Kept> kept_;  // the settings the playback changed
  Result result_;
  autoplay::GameListener listener_;
  std::size_t nextValue_ = 0;
  std::size_t nextTap_ = 0;
  bool pressed_ = false;
  bool started_ = false;
  bool firstRead_ = false;
  double start_ = 0;
  double gateOpenedAt_ = -1;  // -1 while the gate is shut
};

// Plays the record to its end (or until its values run out), headless.
// The engine must have the board scene registered.
Result play(const GameReplay& replay, const autoplay::Options& options = {});

// For the window: makes an object that survives scene loads and plays the
// record on the board (loaded by the caller) as its frames come, and goes
// when the board is left. `ended` hears the result once the game is over.
void playInScene(const GameReplay& replay, std::function<void(const Result&)> ended);

}  // namespace replay
