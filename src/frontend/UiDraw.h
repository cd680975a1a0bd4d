// Draws the engine's canvases over the 3D view through Dear ImGui's draw
// lists: images and panels, text in DejaVu at the screen's pixel size,
// buttons with hover and pressed faces, input fields with a caret, the
// icons named by images' sprites, the turn banner's animation, and labels
// standing in the world. It reads the widgets; it never changes them.
#pragma once

#include "frontend/DrawList.h"

#include <string_view>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace frontend {

struct Camera3D;

class UiFonts {
 public:
  // Bakes the bold and regular faces at a ladder of pixel sizes into the
  // ImGui atlas (before its texture is made). False without the font files.
  bool load();
  // The baked face closest above the pixel size (or the largest).
  ImFont* pick(float pixels, bool bold = true) const;

 private:
  std::vector<std::pair<float, ImFont*>> bold_;
  std::vector<std::pair<float, ImFont*>> regular_;
};

// The icons drawn in code, by sprite name (pause, resume, settings, sound
// on and off, reset, the two arrows, close); false for a name that is no
// icon, such as a panel's or a button face's, which is drawn as a rectangle.
bool isIcon(std::string_view sprite);
bool drawIcon(ImDrawList& draw, std::string_view sprite, float x0, float y0, float x1, float y1, unsigned colour);

void drawCanvases(ImDrawList& draw, const UiFonts& fonts, int screenWidth, int screenHeight, double time);
void drawWorldLabels(ImDrawList& draw, const UiFonts& fonts, const std::vector<WorldLabel>& labels,
                     const Camera3D& camera, int screenWidth, int screenHeight);

}  // namespace frontend
