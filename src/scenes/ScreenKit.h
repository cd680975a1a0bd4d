// Small builders for the menus' user interface: elements placed on a
// parent, labels, panels, full-screen prompts over a dimmed backdrop, and
// buttons bound to a script's operation. A button is named after its
// operation ("onNewGameButton"), so a flow or a test finds it by what it does.
#pragma once

#include "platform/math/Types.h"

#include <string>

namespace s3d {
class GameObject;
class Script;
class Text;
}  // namespace s3d

namespace scenes::kit {

// The palette of the menus.
// Deep enough that white captions on them read at 5:1 and more.
inline constexpr s3d::Color kAccent{0xC2 / 255.0f, 0x41 / 255.0f, 0x0C / 255.0f, 1};     // main buttons
inline constexpr s3d::Color kSecondary{0x2B / 255.0f, 0x6C / 255.0f, 0xB0 / 255.0f, 1};  // other buttons
// Opaque: nothing of the screen behind shows through a panel's text.
inline constexpr s3d::Color kPanel{0xFA / 255.0f, 0xFA / 255.0f, 0xFA / 255.0f, 1};
inline constexpr s3d::Color kBackdrop{0, 0, 0, 0.45f};
inline constexpr s3d::Color kInk{0.16f, 0.16f, 0.16f, 1};

// A screen-space canvas (reference 1280 × 720) drawn in sort order.
s3d::GameObject& canvas(const std::string& name, int sortOrder = 0);
s3d::GameObject& element(s3d::GameObject& parent, const std::string& name, s3d::Vec2 anchor, s3d::Vec2 position,
                         s3d::Vec2 size);
s3d::Text& label(s3d::GameObject& parent, const std::string& name, const std::string& text, s3d::Vec2 anchor,
                 s3d::Vec2 position, s3d::Vec2 size, float fontSize, s3d::Color color = kInk);
// A coloured panel that catches pointer hits (so nothing behind it does).
s3d::GameObject& panel(s3d::GameObject& parent, const std::string& name, s3d::Vec2 anchor, s3d::Vec2 position,
                       s3d::Vec2 size, s3d::Color color = kPanel);
// A prompt: a full-screen dimmed backdrop (which takes every hit behind
// it) holding a centred panel of the given size; answers the inner panel.
s3d::GameObject& prompt(s3d::GameObject& parent, const std::string& name, s3d::Vec2 size, s3d::GameObject** root);
// A button with a caption, bound to target's operation; named operation + "Button"
// unless a name is given.
s3d::GameObject& button(s3d::GameObject& parent, s3d::Script& target, const std::string& operation,
                        const std::string& caption, s3d::Vec2 anchor, s3d::Vec2 position, s3d::Vec2 size,
                        s3d::Color color = kAccent, const std::string& name = {});
// The same bound to an operation taking a boolean, passing `argument`.
s3d::GameObject& button(s3d::GameObject& parent, s3d::Script& target, const std::string& operation, bool argument,
                        const std::string& caption, s3d::Vec2 anchor, s3d::Vec2 position, s3d::Vec2 size,
                        s3d::Color color = kAccent, const std::string& name = {});
// An icon button: a picture named by `sprite`, no caption.
s3d::GameObject& iconButton(s3d::GameObject& parent, s3d::Script& target, const std::string& operation,
                            const std::string& sprite, s3d::Vec2 anchor, s3d::Vec2 position, s3d::Vec2 size,
                            const std::string& name = {});

}  // namespace scenes::kit
