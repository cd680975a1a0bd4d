#include "board/BoardRules.h"

#include "board/BoardModel.h"

#include <array>

namespace boardRules {
namespace {

// The marker names keep the form kind, from-box, "_", to-box: the scene
// objects are found by them, and the numbers tell a reader where each
// marker stands.
constexpr std::array<Link, 16> kLinks{{
    {1, 38, LinkKind::Ladder, "ladder1_38"},
    {4, 14, LinkKind::Ladder, "ladder4_14"},
    {9, 31, LinkKind::Ladder, "ladder9_31"},
    {21, 42, LinkKind::Ladder, "ladder21_42"},
    {28, 84, LinkKind::Ladder, "ladder28_84"},
    {51, 67, LinkKind::Ladder, "ladder51_67"},
    {72, 91, LinkKind::Ladder, "ladder72_91"},
    {80, 99, LinkKind::Ladder, "ladder80_99"},
    {17, 7, LinkKind::Snake, "snake17_7"},
    {54, 34, LinkKind::Snake, "snake54_34"},
    {64, 60, LinkKind::Snake, "snake64_60"},
    {62, 18, LinkKind::Snake, "snake62_18"},
    {87, 36, LinkKind::Snake, "snake87_36"},
    {93, 73, LinkKind::Snake, "snake93_73"},
    {95, 75, LinkKind::Snake, "snake95_75"},
    {98, 79, LinkKind::Snake, "snake98_79"},
}};

// A link's end never starts another one, and none lies on the last box: a
// move is carried once at most, and box 100 always ends the game.
constexpr bool tableIsSound() {
  for (const Link& a : kLinks) {
    if (a.from < 1 || a.from >= boardModel::kLastBox || a.to < 1 || a.to > boardModel::kLastBox) return false;
    if ((a.kind == LinkKind::Ladder) != (a.to > a.from)) return false;
    for (const Link& b : kLinks) {
      if (&a != &b && (a.from == b.from || a.to == b.from)) return false;
    }
  }
  return true;
}
static_assert(tableIsSound());

}  // namespace

std::span<const Link> links() { return kLinks; }

const Link* linkAt(int box) {
  for (const Link& link : kLinks) {
    if (link.from == box) return &link;
  }
  return nullptr;
}

std::optional<int> walkEnd(int from, int value, const RuleSet& rules) {
  if (from == 0) {
    if (rules.startNeed == RuleSet::StartNeed::Six && value != 6) return std::nullopt;
    if (rules.startNeed == RuleSet::StartNeed::OneOrSix && value != 1 && value != 6) return std::nullopt;
  }
  const int end = from + value;
  if (end > boardModel::kLastBox) {
    if (!rules.bounceBack) return std::nullopt;
    return 2 * boardModel::kLastBox - end;
  }
  return end;
}

int boxAfterMove(int from, int value, const RuleSet& rules) {
  const std::optional<int> end = walkEnd(from, value, rules);
  if (!end) return from;
  const Link* link = linkAt(*end);
  return link ? link->to : *end;
}

}  // namespace boardRules
