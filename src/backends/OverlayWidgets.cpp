/*
 * Builds overlay screens as trees of game objects. Canvas makes a root; the other helpers hang one
 * object under the parent they are given, place or stretch its rectangle, add the widget and
 * return a reference for further set-up or nesting.
 */
#include "backends/OverlayWidgets.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace s3d::overlay {

GameObject& canvas(const std::string& name, int sortOrder) {
  GameObject& root = createObject(name);
  root.addComponent<Canvas>(kWidth, kHeight).setSortOrder(sortOrder);
  dontDestroyOnLoad(root);
  return root;
}

GameObject& panel(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, Color color,
                  Vec2 pivot) {
  GameObject& o = createObject(name, &parent.transform());
  o.addComponent<RectTransform>().place(anchor, position, size, pivot);
  o.addComponent<Image>().setColor(color);
  return o;
}

GameObject& fill(GameObject& parent, const std::string& name, Color color) {
  GameObject& o = createObject(name, &parent.transform());
  o.addComponent<RectTransform>().stretch();
  o.addComponent<Image>().setColor(color);
  return o;
}

Text& label(GameObject& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position, Vec2 size,
            float fontSize) {
  GameObject& o = createObject(name, &parent.transform());
  o.addComponent<RectTransform>().place(anchor, position, size);
  Text& t = o.addComponent<Text>(text);
  t.setFontSize(fontSize);
  return t;
}

Button& button(GameObject& parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 position,
               Vec2 size, Script& target, const std::string& operation) {
  // The panel supplies the rectangle and the background image, so only the Button is added to the
  // same object. The caption is a child centred on it with the same size, and its name is derived:
  // "Close" gets a child "CloseCaption". Black text stands out on the light panel colour.
  GameObject& o = panel(parent, name, anchor, position, size, Color{0.92f, 0.92f, 0.95f, 1});
  Button& b = o.addComponent<Button>();
  b.bind(target, operation);
  label(o, name + "Caption", caption, {0.5f, 0.5f}, {0, 0}, size, 24).setColor(Color::black());
  return b;
}

}  // namespace s3d::overlay
