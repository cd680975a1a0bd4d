// The window's part of the command line: size, full screen, and the tools
// for looking (screenshots, the frame-rate corner, input recording).
#pragma once

#include "platform/render/Mesh.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace frontend {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  std::string screenshot;   // PNG written after frame `frames` (or the last)
  bool showFps = false;
  std::string recordInput;  // timed input events written here
  std::string replayInput;  // and played back from here
  // Frames per second when the driver offers no vsync; 0: as fast as it goes.
  int frameCap = 60;
  // Meshes whose pictures are painted while the window opens, so that the
  // scene that shows them first does not wait for them.
  std::vector<s3d::Mesh> prepaint;
};

// Adds --size WxH, --fullscreen, --screenshot, --show-fps, --record-input
// and --replay-input to the program's command line.
void addWindowOptions(CLI::App& cli, WindowOptions& options);

// Whether any option that only the window uses was given.
bool asksForTheWindow(const WindowOptions& options);

// "1280x720" → 1280, 720; false (and the values untouched) otherwise.
bool parseSize(const std::string& text, int& width, int& height);

}  // namespace frontend
