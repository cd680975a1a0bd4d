// The house rules a game is played with. Every option is off in the
// default rule set, which is the classic game: one throw a turn, a count
// past box 100 is refused ("No move"), any value leaves the start, and
// side 1 always throws first. The board's rules (BoardRules.h) and the
// turn cycle (TurnCycle.h) take a rule set as their input.
#pragma once

#include <string>
#include <string_view>

namespace boardRules {

struct RuleSet {
  // What a token on the start square needs to leave it.
  enum class StartNeed { Any, Six, OneOrSix };
  // Who throws first in a game.
  enum class FirstPlayer { Fixed, Random, Alternating };

  // A 6 gives the same seat another throw; the third 6 in a row sends the
  // token back to the box its turn began on, and the turn passes.
  bool throwAgainOnSix = false;
  // A count past box 100 walks back from it by the excess.
  bool bounceBack = false;
  StartNeed startNeed = StartNeed::Any;
  FirstPlayer firstPlayer = FirstPlayer::Fixed;

  bool operator==(const RuleSet&) const = default;
  bool isDefault() const { return *this == RuleSet{}; }
};

// The rule set's name as the command line writes it: "classic" for the
// default, else its options joined by commas in a fixed order (such as
// "six-again,bounce").
std::string ruleSetName(const RuleSet& rules);

// Reads a comma-separated list of options: six-again, bounce, six-to-start,
// one-or-six-to-start, random-first, alternate-first, or classic alone.
// False, with the reason in `error`, for an unknown or repeated option or
// two that contradict each other; `rules` is then left as it was.
bool parseRuleSet(std::string_view text, RuleSet& rules, std::string& error);

// The seat (1..seats) that throws first in a game, given how many games
// were begun before it in this run and, for a random first player, a pick
// in 0..seats-1.
int firstSeat(const RuleSet& rules, int seats, int gamesBefore, int randomPick);

}  // namespace boardRules
