/*
 * Paints the game's own UI and the labels that float in the 3D world into an ImGui draw list.
 * drawCanvases() visits the UI elements and, for each, works out its animated look, turns its
 * rectangle into ImGui's coordinates, and layers face, focus ring, input field and text in that
 * order. drawWorldLabels() projects 3D positions to pixels and puts each text on a plate. Both
 * write through drawText(), which takes its font from UiFonts, so load() has to run first for the
 * baked sizes to be found. Nothing is kept between frames here except those fonts.
 */
#include "frontend/UiDraw.h"

#include "engine/ui/UiSystem.h"
#include "engine/render/Font.h"
#include "frontend/Mesh.h"
#include "frontend/Renderer.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

using s3d::Vec2;
using s3d::Vec3;
using s3d::Vec4;

namespace frontend {
namespace {

constexpr float kPi = 3.14159265358979f;

// The extra alpha multiplies the colour's own, which is how an element's fade reaches whatever is
// drawn for it; 0.5 on a colour with alpha 0.8 gives 0.4.
ImU32 colour(Vec4 c, float alpha = 1) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, std::clamp(c.w * alpha, 0.0f, 1.0f)));
}
ImU32 colour(s3d::Color c, float alpha = 1) { return colour(Vec4(c.r, c.g, c.b, c.a), alpha); }

// Scales the brightness and leaves alpha alone. Factors above 1 lighten, with each channel capped
// at 1.
Vec4 shade(Vec4 c, float f) { return {std::min(1.0f, c.x * f), std::min(1.0f, c.y * f), std::min(1.0f, c.z * f), c.w}; }

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower() is undefined for negative values, which a plain
  // char can hold for bytes outside ASCII.
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// How an animated element looks now: the turn banner slides and grows in,
// holds, and fades; a state named hidden hides it with its children.
struct Look {
  bool hidden = false;
  float alpha = 1;
  float scale = 1;
  float lift = 0;  // pixels up
};

// Walks from the element up through its parents and lets the nearest animator decide alone, so
// children move and fade with an animated ancestor. Without an animator on the way up, the default
// look comes back: full size, opaque, not moved.
Look lookOf(const s3d::GameObject& element) {
  Look look;
  for (const s3d::Transform* t = &element.transform(); t; t = t->parent()) {
    const auto* animator = t->gameObject().getComponent<s3d::Animator>();
    if (!animator) continue;
    const std::string state = lower(animator->currentStateName());
    if (state.find("hidden") != std::string::npos || state.find("hide") != std::string::npos) {
      look.hidden = true;
      return look;
    }
    // The floor of 0.01 keeps the division below from dividing by zero when a state has no length.
    const float length = std::max(animator->stateLength(animator->currentStateName()), 0.01f);
    const float u = std::clamp(animator->currentTime() / length, 0.0f, 1.0f);
    // The first fifth of the state eases in, fast and then slower. At u = 0.1, k is 0.5 and ease
    // 0.75, giving scale 0.9, alpha 0.75 and a position 15 pixels below the resting place.
    if (u < 0.2f) {
      const float k = u / 0.2f;
      const float ease = 1 - (1 - k) * (1 - k);
      look.scale = 0.6f + 0.4f * ease;
      look.alpha = ease;
      look.lift = -60 * (1 - ease);
    } else if (u > 0.8f) {
      // The last fifth fades out linearly: u = 0.9 gives alpha 0.5. Since u is clamped at 1, a
      // state that has run past its end stays faded out.
      look.alpha = std::max(0.0f, 1 - (u - 0.8f) / 0.2f);
    }
    return look;
  }
  return look;
}

float canvasScale(const s3d::GameObject& element) {
  const auto* canvas = element.getComponentInParent<s3d::Canvas>();
  return canvas ? canvas->scaleFactor() : 1.0f;
}

struct Box {
  ImVec2 min, max;
};

// Screen rectangles have y growing upwards and ImGui has it growing downwards, so the top edge
// comes from the larger y. With height 720, a centre at y 100 and a half height of 20, the box
// runs from 600 to 640. The look's scale works around the centre, and the lift is added before the
// flip so that positive values move up.
Box toImGui(const s3d::ScreenRect& r, int height, const Look& look) {
  Vec2 c = r.center();
  Vec2 half = r.size() * 0.5f * look.scale;
  c.y += look.lift;
  return {ImVec2(c.x - half.x, height - (c.y + half.y)), ImVec2(c.x + half.x, height - (c.y - half.y))};
}

// Places the text by its measured size: vertically centred in the box, horizontally by the
// alignment, with left as the starting case. With wrap the box's width is the line width; without
// it a long text stays on one line and may run past the box.
void drawText(ImDrawList& draw, const UiFonts& fonts, const std::string& text, float pixels, Box box,
              s3d::TextAlign align, ImU32 ink, float alpha, bool wrap = true) {
  if (text.empty()) return;
  ImFont* font = fonts.pick(pixels);
  if (!font) return;
  const float width = box.max.x - box.min.x;
  const ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, wrap ? width : 0, text.c_str());
  float x = box.min.x;
  if (align == s3d::TextAlign::Center) x = (box.min.x + box.max.x - size.x) / 2;
  if (align == s3d::TextAlign::Right) x = box.max.x - size.x;
  const float y = (box.min.y + box.max.y - size.y) / 2;
  // Light text gets a soft dark edge so it reads on the board and the sky.
  const ImVec4 inkColour = ImGui::ColorConvertU32ToFloat4(ink);
  const float luminance = 0.3f * inkColour.x + 0.59f * inkColour.y + 0.11f * inkColour.z;
  if (luminance > 0.6f) {
    const ImU32 edge = colour(Vec4(0, 0, 0, 0.55f * inkColour.w), alpha);
    // The edge is four copies shifted diagonally by d, drawn before the ink so that the ink covers
    // their middle. d grows with the text: 1 pixel up to size 24, 2 pixels at size 48.
    const float d = std::max(1.0f, pixels / 24);
    for (const ImVec2 o : {ImVec2(d, d), ImVec2(-d, d), ImVec2(d, -d), ImVec2(-d, -d)}) {
      draw.AddText(font, pixels, ImVec2(x + o.x, y + o.y), edge, text.c_str(), nullptr, wrap ? width : 0);
    }
  }
  ImVec4 inkWithAlpha = inkColour;
  inkWithAlpha.w *= alpha;
  draw.AddText(font, pixels, ImVec2(x, y), ImGui::ColorConvertFloat4ToU32(inkWithAlpha), text.c_str(), nullptr,
               wrap ? width : 0);
}

// A small box with a cone opening to the right, whose wide end lies at c.x. The cone is a
// four-sided shape split into two triangles, and it overlaps the box slightly so that no gap shows
// between them.
void speaker(ImDrawList& d, ImVec2 c, float s, ImU32 ink) {
  d.AddRectFilled(ImVec2(c.x - s * 0.55f, c.y - s * 0.18f), ImVec2(c.x - s * 0.3f, c.y + s * 0.18f), ink);
  d.AddTriangleFilled(ImVec2(c.x - s * 0.32f, c.y - s * 0.18f), ImVec2(c.x - 0.0f, c.y - s * 0.45f),
                      ImVec2(c.x - 0.0f, c.y + s * 0.45f), ink);
  d.AddTriangleFilled(ImVec2(c.x - s * 0.32f, c.y - s * 0.18f), ImVec2(c.x - 0.0f, c.y + s * 0.45f),
                      ImVec2(c.x - s * 0.32f, c.y + s * 0.18f), ink);
}

}  // namespace

// When either font file is not ok, ImGui's built-in font is added and both size lists stay empty,
// which makes pick() fall back to ImGui's current font. The false result reports that case.
bool UiFonts::load() {
  ImGuiIO& io = ImGui::GetIO();
  const s3d::FontFile& heavy = s3d::uiFont(true);
  const s3d::FontFile& plain = s3d::uiFont(false);
  if (!heavy.ok() || !plain.ok()) {
    io.Fonts->AddFontDefault();
    return false;
  }
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes live as long as the process
  config.OversampleH = 1;  // baked at the sizes used, so no oversampling is needed
  // The panels' face first: it becomes ImGui's default.
  regular_.push_back({16, io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(plain.bytes.data()),
                                                         static_cast<int>(plain.bytes.size()), 16, &config)});
  // Keep these sizes ascending: pick() takes the first one that is large enough.
  for (float px : {14.0f, 18.0f, 23.0f, 29.0f, 36.0f, 46.0f, 60.0f}) {
    bold_.push_back({px, io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(heavy.bytes.data()),
                                                        static_cast<int>(heavy.bytes.size()), px, &config)});
  }
  return true;
}

// Prefers a font baked at or just above the wanted size, because shrinking looks better than
// stretching. The 3% slack avoids a jump for tiny differences: 18.5 asks for at least 17.9 and
// gets 18, while 24 asks for 23.3 and gets 29. Beyond the largest size the last font is returned.
ImFont* UiFonts::pick(float pixels, bool bold) const {
  const auto& set = bold ? bold_ : regular_;
  if (set.empty()) return ImGui::GetFont();
  for (const auto& [size, font] : set) {
    if (size >= pixels * 0.97f) return font;
  }
  return set.back().second;
}

namespace {

enum class Icon { None, Pause, Resume, Settings, SoundOff, SoundOn, Reset, Left, Right, Close };

// The icon a sprite names: the words its name is made of ("pauseIcon",
// "arrowLeft", "soundOff"); panels, backdrops and button faces name none.
Icon iconOf(std::string_view sprite) {
  const std::string name = lower(sprite);
  auto has = [&](const char* w) { return name.find(w) != std::string::npos; };
  if (has("pause")) return Icon::Pause;
  if (has("resume") || has("play")) return Icon::Resume;
  if (has("setting") || has("gear")) return Icon::Settings;
  // Tested before the plain sound words, because "soundOff" also contains "sound" and would
  // otherwise show the speaker with waves.
  if (has("soundoff") || has("sound_off") || has("mute") || (has("sound") && has("off"))) return Icon::SoundOff;
  if (has("sound") || has("music") || has("speaker")) return Icon::SoundOn;
  if (has("reset") || has("restart") || has("replay")) return Icon::Reset;
  if (has("arrowleft") || has("left") || has("prev")) return Icon::Left;
  if (has("arrowright") || has("right") || has("next")) return Icon::Right;
  if (has("close")) return Icon::Close;
  return Icon::None;
}

}  // namespace

bool isIcon(std::string_view sprite) { return iconOf(sprite) != Icon::None; }

// Draws the icon centred in the given rectangle, with every measure a fraction of s, half the
// shorter side, so it keeps its proportions in a rectangle that is not square. Returns false, with
// nothing drawn, for a sprite that names no icon.
bool drawIcon(ImDrawList& d, std::string_view sprite, float x0, float y0, float x1, float y1, unsigned ink) {
  const Icon icon = iconOf(sprite);
  const ImVec2 c((x0 + x1) / 2, (y0 + y1) / 2);
  const float s = std::min(x1 - x0, y1 - y0) / 2;
  if (icon == Icon::Pause) {
    d.AddRectFilled(ImVec2(c.x - s * 0.42f, c.y - s * 0.5f), ImVec2(c.x - s * 0.12f, c.y + s * 0.5f), ink, s * 0.06f);
    d.AddRectFilled(ImVec2(c.x + s * 0.12f, c.y - s * 0.5f), ImVec2(c.x + s * 0.42f, c.y + s * 0.5f), ink, s * 0.06f);
  } else if (icon == Icon::Resume) {
    d.AddTriangleFilled(ImVec2(c.x - s * 0.35f, c.y - s * 0.5f), ImVec2(c.x + s * 0.5f, c.y),
                        ImVec2(c.x - s * 0.35f, c.y + s * 0.5f), ink);
  } else if (icon == Icon::Settings) {
    const int teeth = 8;
    // Eight teeth, 45 degrees apart, each a quad reaching from r0 to r1 along dir and w to either
    // side. The thick ring drawn afterwards covers radii 0.22 s to 0.42 s, so its outer rim meets
    // the feet of the teeth.
    for (int i = 0; i < teeth; ++i) {
      const float a = i * 2 * kPi / teeth;
      const ImVec2 dir(std::cos(a), std::sin(a));
      const ImVec2 side(-dir.y, dir.x);
      const float r0 = s * 0.42f, r1 = s * 0.62f, w = s * 0.13f;
      d.AddQuadFilled(ImVec2(c.x + dir.x * r0 - side.x * w, c.y + dir.y * r0 - side.y * w),
                      ImVec2(c.x + dir.x * r1 - side.x * w, c.y + dir.y * r1 - side.y * w),
                      ImVec2(c.x + dir.x * r1 + side.x * w, c.y + dir.y * r1 + side.y * w),
                      ImVec2(c.x + dir.x * r0 + side.x * w, c.y + dir.y * r0 + side.y * w), ink);
    }
    d.AddCircle(c, s * 0.32f, ink, 24, s * 0.2f);
  } else if (icon == Icon::SoundOff) {
    speaker(d, ImVec2(c.x - s * 0.1f, c.y), s, ink);
    d.AddLine(ImVec2(c.x + s * 0.15f, c.y - s * 0.25f), ImVec2(c.x + s * 0.6f, c.y + s * 0.25f), ink, s * 0.12f);
    d.AddLine(ImVec2(c.x + s * 0.6f, c.y - s * 0.25f), ImVec2(c.x + s * 0.15f, c.y + s * 0.25f), ink, s * 0.12f);
  } else if (icon == Icon::SoundOn) {
    speaker(d, ImVec2(c.x - s * 0.1f, c.y), s, ink);
    // Two sound waves at radii 0.42 s and 0.62 s, each spanning about 46 degrees above and below
    // the horizontal. PathStroke() empties the path, so the second arc does not join the first.
    for (int i = 1; i <= 2; ++i) {
      d.PathArcTo(ImVec2(c.x - s * 0.1f, c.y), s * (0.22f + 0.2f * i), -0.8f, 0.8f, 12);
      d.PathStroke(ink, 0, s * 0.1f);
    }
  } else if (icon == Icon::Reset) {
    // An open circle from -63 to 243 degrees, which leaves a 54 degree gap at the top right. The
    // arrowhead sits on the arc's starting end.
    d.PathArcTo(c, s * 0.45f, -kPi * 0.35f, kPi * 1.35f, 24);
    d.PathStroke(ink, 0, s * 0.14f);
    const ImVec2 tip(c.x + std::cos(-kPi * 0.35f) * s * 0.45f, c.y + std::sin(-kPi * 0.35f) * s * 0.45f);
    d.AddTriangleFilled(ImVec2(tip.x - s * 0.28f, tip.y - s * 0.12f), ImVec2(tip.x + s * 0.12f, tip.y + s * 0.28f),
                        ImVec2(tip.x + s * 0.16f, tip.y - s * 0.22f), ink);
  } else if (icon == Icon::Left) {
    d.AddLine(ImVec2(c.x + s * 0.2f, c.y - s * 0.45f), ImVec2(c.x - s * 0.25f, c.y), ink, s * 0.16f);
    d.AddLine(ImVec2(c.x - s * 0.25f, c.y), ImVec2(c.x + s * 0.2f, c.y + s * 0.45f), ink, s * 0.16f);
  } else if (icon == Icon::Right) {
    d.AddLine(ImVec2(c.x - s * 0.2f, c.y - s * 0.45f), ImVec2(c.x + s * 0.25f, c.y), ink, s * 0.16f);
    d.AddLine(ImVec2(c.x + s * 0.25f, c.y), ImVec2(c.x - s * 0.2f, c.y + s * 0.45f), ink, s * 0.16f);
  } else if (icon == Icon::Close) {
    d.AddLine(ImVec2(c.x - s * 0.4f, c.y - s * 0.4f), ImVec2(c.x + s * 0.4f, c.y + s * 0.4f), ink, s * 0.16f);
    d.AddLine(ImVec2(c.x + s * 0.4f, c.y - s * 0.4f), ImVec2(c.x - s * 0.4f, c.y + s * 0.4f), ink, s * 0.16f);
  } else {
    return false;
  }
  return true;
}

void drawCanvases(ImDrawList& draw, const UiFonts& fonts, int /*screenWidth*/, int screenHeight, double time) {
  const Vec2 pointer = s3d::Input::mousePosition();
  // The event system names a single topmost object, so at most one button looks hovered even where
  // several overlap.
  const s3d::GameObject* hovered = s3d::EventSystem::topmostTarget(pointer);
  const bool held = s3d::Input::getMouseButton(0);
  // Deep enough for white text on it.
  const Vec4 accent = hexColor(0xC2410C);
  const Vec4 disabled = hexColor(0xB0B0B0);
  const s3d::GameObject* keyFocus = s3d::UiSystem::instance().keyboardFocus();

  s3d::UiSystem::instance().forEachElement([&](s3d::GameObject& element) {
    const auto* rect = element.getComponent<s3d::RectTransform>();
    if (!rect) return;
    const Look look = lookOf(element);
    // Leaves out elements that have faded to almost nothing, together with their ring, field and
    // text.
    if (look.hidden || look.alpha <= 0.001f) return;
    const float scale = canvasScale(element);
    Box box = toImGui(rect->screenRect(), screenHeight, look);
    const auto* button = element.getComponent<s3d::Button>();
    const bool isHovered = button && hovered == &element;
    const bool isPressed = isHovered && held;
    // A pressed button sinks by 2 scaled units. The shared box is moved, so its face, ring and
    // label go down together.
    if (isPressed) {
      box.min.y += 2 * scale;
      box.max.y += 2 * scale;
    }
    // Rounding is limited to half the shorter side: at scale 1 a box 16 high gets 8 instead of 12.
    const float radius = std::min({12 * scale, (box.max.x - box.min.x) / 2, (box.max.y - box.min.y) / 2});

    const auto* image = element.getComponent<s3d::Image>();
    if (image && image->enabled()) {
      Vec4 face(image->color().r, image->color().g, image->color().b, image->color().a);
      const std::string& sprite = image->sprite();
      const bool icon = isIcon(sprite);
      // The sprite first picks the base colour, then the button's state changes it. A disabled
      // button's grey replaces whatever was chosen and is tested first, so it does not react to
      // the pointer.
      if (sprite == "bannerBand") face = shade(accent, 1.0f) * Vec4(1, 1, 1, 0.92f);
      if (icon) face = hexColor(0x4A90D9);
      if (button && !button->interactable()) face = disabled;
      else if (isPressed) face = shade(face, 0.8f);
      else if (isHovered) face = shade(face, 1.15f) + Vec4(0.05f, 0.05f, 0.05f, 0);
      if (icon) {
        // The disc is the largest circle that fits the box, with a faint shadow 3 scaled units
        // lower. The icon gets a square of 0.8 r around the centre, so for r = 25 its own half
        // size is 20.
        const float r = std::min(box.max.x - box.min.x, box.max.y - box.min.y) / 2;
        const ImVec2 c((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
        draw.AddCircleFilled(ImVec2(c.x, c.y + 3 * scale), r, colour(Vec4(0, 0, 0, 0.25f), look.alpha), 40);
        draw.AddCircleFilled(c, r, colour(face, look.alpha), 40);
        drawIcon(draw, sprite, c.x - r * 0.8f, c.y - r * 0.8f, c.x + r * 0.8f, c.y + r * 0.8f,
                 colour(Vec4(1), look.alpha));
      } else if (face.w > 0.001f) {
        // Full-screen backdrops stay square; everything else is rounded.
        const bool backdrop = (box.max.x - box.min.x) >= screenHeight && (box.max.y - box.min.y) >= screenHeight * 0.9f;
        draw.AddRectFilled(box.min, box.max, colour(face, look.alpha), backdrop ? 0 : radius);
      }
    } else if (button && !image) {
      Vec4 face = button->interactable() ? accent : disabled;
      if (isPressed) face = shade(face, 0.8f);
      else if (isHovered) face = shade(face, 1.12f);
      draw.AddRectFilled(box.min, box.max, colour(face, look.alpha), radius);
    }

    if (&element == keyFocus) {
      // The keyboard's focus: a dark ring just outside the control.
      const float pad = 4 * scale;
      // The stroke is centred 4 scaled units outside the box and is 4 thick, so it covers roughly
      // 2 to 6 units out and leaves a thin gap. Adding pad to the radius keeps the ring's corners
      // parallel to the control's.
      draw.AddRect(ImVec2(box.min.x - pad, box.min.y - pad), ImVec2(box.max.x + pad, box.max.y + pad),
                   colour(hexColor(0x1B1B1B), look.alpha), radius + pad, 0, 4 * scale);
    }

    if (const auto* field = element.getComponent<s3d::InputField>(); field && field->enabled()) {
      draw.AddRectFilled(box.min, box.max, colour(Vec4(1, 1, 1, 0.95f), look.alpha), 6 * scale);
      draw.AddRect(box.min, box.max, colour(field->focused() ? hexColor(0x4A90D9) : hexColor(0x8A8A8A), look.alpha),
                   6 * scale, 0, field->focused() ? 3 * scale : 1.5f * scale);
      // The text takes half the field's height but at least 18 scaled units: a field 60 pixels
      // high at scale 1 gets 30.
      const float px = std::max(18.0f * scale, (box.max.y - box.min.y) * 0.5f);
      const bool empty = field->text().empty();
      const std::string& shown = empty ? field->placeholder() : field->text();
      Box inner{ImVec2(box.min.x + 10 * scale, box.min.y), ImVec2(box.max.x - 10 * scale, box.max.y)};
      drawText(draw, fonts, shown, px, inner, s3d::TextAlign::Left,
               colour(empty ? hexColor(0x8A8A8A) : hexColor(0x1A1A1A)), look.alpha, false);
      // The caret shows for the first 0.6 of each second of time. It stands after the whole text,
      // measured with the same font and size that drawText() used; in an empty field it stands at
      // the start, since the placeholder is not counted.
      if (field->focused() && std::fmod(time, 1.0) < 0.6) {
        ImFont* font = fonts.pick(px);
        const float w = empty || !font ? 0 : font->CalcTextSizeA(px, FLT_MAX, 0, field->text().c_str()).x;
        const float x = inner.min.x + w + 2;
        const float cy = (box.min.y + box.max.y) / 2;
        draw.AddLine(ImVec2(x, cy - px * 0.55f), ImVec2(x, cy + px * 0.55f), colour(hexColor(0x1A1A1A), look.alpha),
                     std::max(1.5f, 2 * scale));
      }
    }

    if (const auto* text = element.getComponent<s3d::Text>(); text && text->enabled()) {
      // The floor of 10 pixels applies before the animation's scale, so growing text can be
      // smaller for a moment. Font size 12 on a canvas scaled by 0.5 gives 10, not 6.
      const float pixels = std::max(text->fontSize() * scale, 10.0f);
      drawText(draw, fonts, text->text(), pixels * look.scale, box, text->alignment(), colour(text->color()), look.alpha);
    }
  });
}

// Labels are painted in list order without a depth test, so a later one covers an earlier one
// where they overlap, whatever their distance.
void drawWorldLabels(ImDrawList& draw, const UiFonts& fonts, const std::vector<WorldLabel>& labels,
                     const Camera3D& camera, int width, int height) {
  const s3d::Mat4 viewProjection = camera.projection * camera.view;
  for (const WorldLabel& label : labels) {
    const Vec4 clip = viewProjection * Vec4(label.position, 1);
    // This test must come before the division by w, which would blow up near zero and mirror
    // points behind the camera onto the screen.
    if (clip.w <= 0.01f) continue;  // behind the camera
    const Vec3 ndc = Vec3(clip) / clip.w;
    // The screen's edges are at -1 and 1. The margin up to 1.2 keeps a tag whose centre is just
    // outside but whose plate may still reach in.
    if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) continue;
    // Maps -1..1 to pixels and flips y, as ImGui counts downwards: (0.5, 0.5) on a 1280 by 720
    // screen lands at x 960, y 180.
    const float x = (ndc.x * 0.5f + 0.5f) * width;
    const float y = (1 - (ndc.y * 0.5f + 0.5f)) * height;
    if (label.text.empty()) continue;
    // Font sizes are meant for a screen 720 high and grow with the real height, with a floor of 18
    // in those units. At height 1080, size 20 becomes 30 and size 10 becomes 27.
    const float pixels = std::max(label.fontSize * height / 720.0f, 18.0f * height / 720.0f);
    ImFont* font = fonts.pick(pixels);
    if (!font) continue;
    // A name tag: the text on a rounded plate that stands out from the sky
    // and from the models under it (dark for light text, pale for dark).
    const ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, 0, label.text.c_str());
    const float luminance = 0.3f * label.color.x + 0.59f * label.color.y + 0.11f * label.color.z;
    const ImU32 plate = luminance > 0.5f ? IM_COL32(30, 30, 30, 170) : IM_COL32(255, 255, 255, 235);
    const float padX = pixels * 0.45f, padY = pixels * 0.15f;
    // The corner radius is half the plate's height, which gives it round ends.
    draw.AddRectFilled(ImVec2(x - size.x / 2 - padX, y - size.y / 2 - padY),
                       ImVec2(x + size.x / 2 + padX, y + size.y / 2 + padY), plate, (size.y / 2 + padY));
    // The box is centred on the same point as the plate and is a pixel wider than the text on each
    // side, so drawText() centres the text on the plate.
    const Box box{ImVec2(x - size.x / 2 - 1, y - pixels), ImVec2(x + size.x / 2 + 1, y + pixels)};
    drawText(draw, fonts, label.text, pixels, box, s3d::TextAlign::Center, colour(label.color), 1, false);
  }
}

}  // namespace frontend
