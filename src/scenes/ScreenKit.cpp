/*
 * Helpers from which the scene builders put their screens together. Everything with a place on a
 * canvas starts as an element, a child object with a RectTransform, and the other helpers add
 * text, an image or a button to it. Both captioned buttons share one face and differ only in
 * whether the bound operation gets an argument. A child is laid out against its parent, so parents
 * must be made first.
 */
#include "scenes/ScreenKit.h"

#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace s3d;

namespace scenes::kit {

// The layout space is 1280 by 720, and the builders' positions and sizes are in these units, not
// in screen pixels.
GameObject& canvas(const std::string& name, int sortOrder) {
  GameObject& c = createObject(name);
  c.addComponent<Canvas>(1280.0f, 720.0f).setSortOrder(sortOrder);
  return c;
}

// The anchor is a fraction of the parent, with y counted from the foot: {0.5, 1} is the middle of
// its top edge, so a negative y position leads down into the parent.
GameObject& element(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject& e = createObject(name, &parent.transform());
  e.addComponent<RectTransform>().place(anchor, position, size);
  return e;
}

Text& label(GameObject& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
            Vec2 size, float fontSize, Color color) {
  auto& t = element(parent, name, anchor, position, size).addComponent<Text>(text);
  t.setFontSize(fontSize);
  t.setColor(color);
  return t;
}

GameObject& panel(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, Color color) {
  GameObject& p = element(parent, name, anchor, position, size);
  p.addComponent<Image>("panel").setColor(color);
  return p;
}

// Returns the box, to which the caller adds the contents, and gives the backdrop through root. The
// box is the backdrop's child, so switching the backdrop off hides both. Root may be null when the
// caller has no need of it.
GameObject& prompt(GameObject& parent, const std::string& name, Vec2 size, GameObject** root) {
  GameObject& backdrop = createObject(name, &parent.transform());
  backdrop.addComponent<RectTransform>().stretch();
  backdrop.addComponent<Image>("backdrop").setColor(kBackdrop);
  if (root) *root = &backdrop;
  return panel(backdrop, name + "Box", {0.5f, 0.5f}, {0, 0}, size);
}

namespace {

GameObject& face(GameObject& parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 position,
                 Vec2 size, Color color) {
  GameObject& b = element(parent, name, anchor, position, size);
  b.addComponent<Image>("button").setColor(color);
  // The caption fills the whole button. Its font depends on height alone: a button 70 high gets
  // size 30, one 64 high gets 24, so a long caption needs a wider button.
  label(b, name + "Caption", caption, {0.5f, 0.5f}, {0, 0}, size, size.y >= 70 ? 30.0f : 24.0f, Color::white());
  return b;
}

}  // namespace

// Without a name the object is called after its operation, "onPlay" giving "onPlayButton". Buttons
// that share an operation need names of their own to be told apart, as the lobby's three for
// OnShowLobbyBtn have.
GameObject& button(GameObject& parent, Script& target, const std::string& operation, const std::string& caption,
                   Vec2 anchor, Vec2 position, Vec2 size, Color color, const std::string& name) {
  GameObject& b = face(parent, name.empty() ? operation + "Button" : name, caption, anchor, position, size, color);
  b.addComponent<Button>().bind(target, operation);
  return b;
}

GameObject& button(GameObject& parent, Script& target, const std::string& operation, bool argument,
                   const std::string& caption, Vec2 anchor, Vec2 position, Vec2 size, Color color,
                   const std::string& name) {
  // The argument goes into the default name, so a true and a false button for one operation still
  // differ.
  const std::string made = name.empty() ? operation + (argument ? "TrueButton" : "FalseButton") : name;
  GameObject& b = face(parent, made, caption, anchor, position, size, color);
  b.addComponent<Button>().bind(target, operation, argument);
  return b;
}

// The sprite stands in for a caption and keeps its own colours, as no tint is set.
GameObject& iconButton(GameObject& parent, Script& target, const std::string& operation, const std::string& sprite,
                       Vec2 anchor, Vec2 position, Vec2 size, const std::string& name) {
  GameObject& b = element(parent, name.empty() ? operation + "Button" : name, anchor, position, size);
  b.addComponent<Image>(sprite);
  b.addComponent<Button>().bind(target, operation);
  return b;
}

}  // namespace scenes::kit
