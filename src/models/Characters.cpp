/*
 * Picks a motion from animation state and clip names, and looks up character figures by name. The
 * first lookup builds the whole table of figures, and later ones share it. Each figure carries the
 * function that turns an animation cue into a motion, so the code that plays it need not know
 * these word rules.
 */
#include "models/Characters.h"

#include "models/FigureBuilder.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>


using namespace s3d;

namespace models {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The order of the tests decides, not whether a word came from the state or the clip:
// "CrippledWalk" also contains "walk", so the limp is tested first, and state "Walk" with clip
// "Run" gives Run. No known word gives Idle.
Motion motionFromState(std::string_view state, std::string_view clip) {
  const std::string s = lower(state) + " " + lower(clip);
  auto has = [&](const char* word) { return s.find(word) != std::string::npos; };
  if (has("crippl") || has("limp")) return Motion::CrippledWalk;
  if (has("run")) return Motion::Run;
  if (has("dance")) return Motion::Dance;
  if (has("jump")) return Motion::Jump;
  if (has("headshake")) return Motion::HeadShake;
  if (has("pointer") || has("hover") || has("over")) return Motion::PointerOver;
  if (has("walk") || has("moving")) return Motion::Walk;
  if (has("closing")) return Motion::Closing;
  if (has("close")) return Motion::Close;
  if (has("open")) return Motion::Open;
  return Motion::Idle;
}

namespace {

// The motion an animation cue shows: the state's (or clip's) words, and the
// demo's jump flag, which shows as a jump whatever the state.
Motion motionOf(const MotionCue& cue) {
  if (cue.animator && cue.animator->controller()) {
    // The flag is read only if the controller declares it.
    for (const auto& p : cue.animator->controller()->parameters) {
      if (p.name == "isJump" && cue.animator->getBool("isJump")) return Motion::Jump;
    }
  }
  return motionFromState(cue.state, cue.clip);
}

std::map<std::string, std::shared_ptr<const Figure>, std::less<>> buildFigures() {
  std::map<std::string, std::shared_ptr<const Figure>, std::less<>> all;
  using namespace figure;
  for (Builder b : {knight(), barbarian(), bird(), spider(), minotaur(), scifiMan(), mummy(), horse()}) {
    auto f = std::make_shared<Figure>(std::move(b.f));
    for (std::size_t i = 0; i < b.parts.size(); ++i) {
      // An empty part still takes a slot, so that later parts keep their index.
      f->parts.push_back(b.parts[i].vertices.empty()
                             ? Mesh()
                             : Mesh::lazy(fmt::format("figure:{}:{}", f->name, i), [part = std::move(b.parts[i])] { return part; }));
    }
    f->motionOf = motionOf;
    f->height = restingHeight(*f);
    all.emplace(f->name, std::move(f));
  }
  return all;
}

const std::map<std::string, std::shared_ptr<const Figure>, std::less<>>& figures() {
  static const auto all = buildFigures();
  return all;
}

}  // namespace

const std::vector<std::string>& characterNames() {
  // Kept by hand: a figure added to buildFigures does not appear here by itself.
  static const std::vector<std::string> names = {"KnighChar", "Barbarian", "Bird",  "Spider",
                                                 "Minotaur",  "ScifiMan",  "Mummy", "Horse"};
  return names;
}

std::shared_ptr<const Figure> figureOf(std::string_view character) {
  const auto& all = figures();
  // The match is exact, case included; an unknown name gives null.
  const auto it = all.find(character);
  return it == all.end() ? nullptr : it->second;
}

}  // namespace models
