/*
 * Carries input events to the engine's queue and to and from a line-based text recording. A
 * recording is a header line, then for each frame a "frame" line with its number and time,
 * followed by that frame's events. InputRecorder writes the event lines with formatEvent and
 * readRecording reads them with parseEvent, so a change to one side's wording needs the same
 * change on the other.
 */
#include "frontend/InputEvents.h"

#include "engine/input/InputQueue.h"
#include "platform/log/Log.h"

#include <cstdio>
#include <sstream>

namespace frontend {
namespace {

// The reader demands this exact line, so changing it makes existing recordings unreadable.
constexpr const char* kHeader = "snakes3d-input 1";

// Hex keeps typed spaces and line breaks from splitting the event's line. The loop takes unsigned
// bytes because a negative char, as in UTF-8 text, would index outside the digits.
std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// On a bad digit, out may already hold the bytes decoded so far; the caller must drop it when this
// returns false.
bool unhex(const std::string& s, std::string& out) {
  if (s.size() % 2 != 0) return false;
  out.clear();
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int high = digit(s[i]), low = digit(s[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

}  // namespace

void apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Move: s3d::InputQueue::pointerMoved(e.position); break;
    case InputEvent::Kind::Down: s3d::InputQueue::mouseDown(e.button); break;
    case InputEvent::Kind::Up: s3d::InputQueue::mouseUp(e.button); break;
    case InputEvent::Kind::KeyDown: s3d::InputQueue::keyDown(e.key); break;
    case InputEvent::Kind::KeyUp: s3d::InputQueue::keyUp(e.key); break;
    case InputEvent::Kind::Text: s3d::InputQueue::text(e.text); break;
  }
}

std::string formatEvent(const InputEvent& e) {
  char buffer[64];
  switch (e.kind) {
    case InputEvent::Kind::Move:
      // Positions are kept to two decimals, so 640.126 is replayed as 640.13.
      std::snprintf(buffer, sizeof buffer, "move %.2f %.2f", e.position.x, e.position.y);
      return buffer;
    case InputEvent::Kind::Down: return "down " + std::to_string(e.button);
    case InputEvent::Kind::Up: return "up " + std::to_string(e.button);
    case InputEvent::Kind::KeyDown: return std::string("key-down ") + s3d::keyName(e.key);
    case InputEvent::Kind::KeyUp: return std::string("key-up ") + s3d::keyName(e.key);
    case InputEvent::Kind::Text: return "text " + hex(e.text);
  }
  return {};
}

// The event is built in a local and copied to out only at the end, so a rejected line leaves out
// untouched.
bool parseEvent(const std::string& line, InputEvent& out) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word)) return false;
  InputEvent e;
  if (word == "move") {
    e.kind = InputEvent::Kind::Move;
    if (!(in >> e.position.x >> e.position.y)) return false;
  } else if (word == "down" || word == "up") {
    e.kind = word == "down" ? InputEvent::Kind::Down : InputEvent::Kind::Up;
    if (!(in >> e.button) || e.button < 0 || e.button > 2) return false;
  } else if (word == "key-down" || word == "key-up") {
    e.kind = word == "key-down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    std::string name;
    if (!(in >> name) || !s3d::keyFromName(name, e.key)) return false;
  } else if (word == "text") {
    e.kind = InputEvent::Kind::Text;
    std::string digits;
    if (!(in >> digits) || !unhex(digits, e.text)) return false;
  } else {
    return false;
  }
  std::string rest;
  // A further word makes the line malformed: "down 0 1" is refused, not read as "down 0".
  if (in >> rest) return false;
  out = e;
  return true;
}

bool InputRecorder::open(const std::string& path) {
  out_.open(path, std::ios::trunc);
  if (!out_) {
    s3d::log::error("input recording: cannot write {}", path);
    return false;
  }
  out_ << kHeader << "\n";
  return true;
}

void InputRecorder::frame(std::int64_t frame, float deltaTime, const std::vector<InputEvent>& events) {
  // After a failed open or write the stream stays in its failed state, and later frames are
  // dropped silently.
  if (!out_) return;
  char buffer[64];
  // Nine significant digits are enough to read back the same float, so the replayed time step
  // equals the recorded one.
  std::snprintf(buffer, sizeof buffer, "frame %lld %.9g", static_cast<long long>(frame), deltaTime);
  out_ << buffer << "\n";
  for (const InputEvent& e : events) out_ << formatEvent(e) << "\n";
  // Flushing each frame hands it to the system at once, so an abrupt end of the program loses
  // little.
  out_.flush();
}

bool readRecording(const std::string& path, std::map<std::int64_t, RecordedFrame>& frames) {
  std::ifstream in(path);
  if (!in) {
    s3d::log::error("input replay: cannot read {}", path);
    return false;
  }
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    s3d::log::error("input replay: {} is not an input recording (its first line should be \"{}\")", path, kHeader);
    return false;
  }
  // Null until the first valid frame line, so events before it are skipped with a warning. The
  // pointer survives later insertions because std::map does not move its elements.
  RecordedFrame* current = nullptr;
  for (int number = 2; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    if (line.starts_with("frame ")) {
      long long frame = 0;
      float dt = 0;
      // The range test also refuses a NaN time, as its comparisons are false. A repeated frame
      // number adds to the same record and replaces its time.
      if (std::sscanf(line.c_str(), "frame %lld %f", &frame, &dt) == 2 && frame >= 0 && dt >= 0 && dt < 10) {
        current = &frames[frame];
        current->deltaTime = dt;
        continue;
      }
    } else {
      InputEvent e;
      if (current && parseEvent(line, e)) {
        current->events.push_back(e);
        continue;
      }
    }
    s3d::log::warn("input replay: {} line {}: \"{}\" is not understood; skipped", path, number, line);
  }
  return true;
}

}  // namespace frontend
