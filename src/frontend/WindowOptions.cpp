/*
 * Binds the window's command-line switches to one WindowOptions and later tells whether they
 * changed it. addWindowOptions gives CLI11 references into the caller's struct, which must outlive
 * parsing because the values are written then. The size text passes through parseSize, and its
 * refusal becomes a validation error.
 */
#include "frontend/WindowOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>

namespace frontend {

bool parseSize(const std::string& text, int& width, int& height) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Both numbers must use up their whole side: in "1280x720" the first stops at index 4, the
  // second at the end. Thus "1280x720p" fails, and overflow shows in ec. A minus sign parses, but
  // the range check refuses it.
  auto a = std::from_chars(begin, begin + x, w);
  auto b = std::from_chars(begin + x + 1, end, h);
  if (a.ec != std::errc() || a.ptr != begin + x || b.ec != std::errc() || b.ptr != end) return false;
  if (w < 160 || h < 120 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

bool asksForTheWindow(const WindowOptions& o) {
  // Comparing with a fresh default follows the header if its default size changes.
  const WindowOptions defaults;
  return o.width != defaults.width || o.height != defaults.height || o.fullscreen || !o.screenshot.empty() ||
         o.showFps || !o.recordInput.empty() || !o.replayInput.empty();
}

void addWindowOptions(CLI::App& cli, WindowOptions& options) {
  cli.add_option_function<std::string>(
         "--size",
         [&options](const std::string& text) {
           if (!parseSize(text, options.width, options.height)) {
             throw CLI::ValidationError("--size", "expects WIDTHxHEIGHT between 160x120 and 16384x16384, e.g. 1280x720");
           }
         },
         "Window size in pixels, WIDTHxHEIGHT (default 1280x720)")
      ->type_name("WxH");
  cli.add_flag("--fullscreen", options.fullscreen, "Open the window full screen");
  cli.add_option("--screenshot", options.screenshot,
                 "Write a PNG of the window after frame N of --frames N (otherwise after frame 60) and stop")
      ->type_name("FILE");
  cli.add_flag("--show-fps", options.showFps, "Show the frame time and frames per second in a corner");
  cli.add_option("--record-input", options.recordInput, "Record the window's pointer and key events to this file")
      ->type_name("FILE");
  cli.add_option("--replay-input", options.replayInput, "Replay pointer and key events recorded with --record-input")
      ->type_name("FILE");
}

}  // namespace frontend
