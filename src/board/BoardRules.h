// The board's rules, with no scene and no physics: the ladders and snakes
// as one constant table, the link at a box, and where a move of a die
// value from a box ends. The table is the one source of the links: the
// settings' board table, the scene's markers and models, the token's look
// at the box it reached and the drawing all read it.
#pragma once

#include "board/RuleSet.h"

#include <optional>
#include <span>

namespace boardRules {

enum class LinkKind { Ladder, Snake };

// One ladder or snake: a token whose walk ends on `from` is carried to
// `to`. `markerName` names the scene's marker object that stands on `to`
// and gives the carried token its place and height.
struct Link {
  int from;
  int to;
  LinkKind kind;
  const char* markerName;
};

// The sixteen links: the ladders first, then the snakes.
std::span<const Link> links();

// The link whose foot (ladder) or head (snake) is on the box, or null.
const Link* linkAt(int box);

// The box a walk of `value` boxes from `from` ends on, before any ladder or
// snake; none when the move is refused ("No move", and the token stays):
// the count would carry the token past box 100 (unless the rule set
// bounces it back by the excess), or the token is on the start square and
// the rule set asks for another value to leave it.
std::optional<int> walkEnd(int from, int value, const RuleSet& rules = {});

// The box a token on `from` comes to rest on after a die value: the walk's
// end, carried along a link that starts there; `from` itself for a refused
// move.
int boxAfterMove(int from, int value, const RuleSet& rules = {});

}  // namespace boardRules
