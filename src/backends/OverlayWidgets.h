// Small helpers with which the embedded services build their own screens
// (ad creatives, the leaderboard) out of the engine's widgets, on a canvas
// of their own above the game's, so that headless tests can see and click
// them like any other screen.
#pragma once

#include <string>

#include "platform/math/Types.h"

namespace s3d {

class Button;
class GameObject;
class Script;
class Text;

namespace overlay {

// Canvas units of every overlay canvas (the game's reference screen).
inline constexpr float kWidth = 1280;
inline constexpr float kHeight = 720;

// Draw order of the overlays: above every game screen.
inline constexpr int kBannerOrder = 900;
inline constexpr int kFullScreenOrder = 1000;
inline constexpr int kPlatformOrder = 1100;

// A root object with a canvas, kept across scene loads (the service owns
// its screens, not the scene).
GameObject& canvas(const std::string& name, int sortOrder);
// A coloured rectangle placed in its parent.
GameObject& panel(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, Color color,
                  Vec2 pivot = {0.5f, 0.5f});
// A rectangle that fills its parent.
GameObject& fill(GameObject& parent, const std::string& name, Color color);
Text& label(GameObject& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position, Vec2 size,
            float fontSize);
// A button with a caption, bound to one of the script's operations.
Button& button(GameObject& parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 position,
               Vec2 size, Script& target, const std::string& operation);

}  // namespace overlay
}  // namespace s3d
