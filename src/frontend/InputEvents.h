// The window's input as plain events: what the SDL pump makes of the
// mouse, touch and keyboard, what is handed to the engine's input queue,
// and what --record-input writes and --replay-input reads back, frame by
// frame with each frame's time, so a session replays exactly.
#pragma once

#include "platform/input/Input.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace frontend {

struct InputEvent {
  enum class Kind { Move, Down, Up, KeyDown, KeyUp, Text };
  Kind kind = Kind::Move;
  s3d::Vec2 position{0, 0};  // screen pixels, origin bottom left (Move)
  int button = 0;            // Down/Up: 0 primary, 1 secondary, 2 middle
  s3d::Key key = s3d::Key::Escape;
  std::string text;          // UTF-8 (Text)
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Hands the event to the engine's input queue for the next frame.
void apply(const InputEvent& event);

// One line of the recording ("move 640 360", "down 0", "key-down escape",
// "text 6869" with the text in hex) and back; false for a malformed line.
std::string formatEvent(const InputEvent& event);
bool parseEvent(const std::string& line, InputEvent& out);

class InputRecorder {
 public:
  bool open(const std::string& path);
  bool isOpen() const { return out_.is_open(); }
  void frame(std::int64_t frame, float deltaTime, const std::vector<InputEvent>& events);

 private:
  std::ofstream out_;
};

struct RecordedFrame {
  float deltaTime = 0;
  std::vector<InputEvent> events;
};

// The frames of a recording by frame number. Malformed lines are logged
// with their line number and skipped; false when the file cannot be read.
bool readRecording(const std::string& path, std::map<std::int64_t, RecordedFrame>& frames);

}  // namespace frontend
