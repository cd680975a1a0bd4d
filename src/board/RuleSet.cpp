/*
 * Converts a house rule set to its option text and back, and picks the seat that opens a game. The
 * writer puts options in a fixed order while the reader takes them in any order, so
 * "bounce,six-again" read and written again becomes "six-again,bounce". The reader collects into a
 * local rule set and hands it over only after the whole text has passed, which is what leaves the
 * caller's rules untouched on failure.
 */
#include "board/RuleSet.h"

#include <array>
#include <utility>

namespace boardRules {
namespace {

constexpr const char* kClassic = "classic";

}  // namespace

std::string ruleSetName(const RuleSet& rules) {
  if (rules.isDefault()) return kClassic;
  std::string name;
  auto add = [&name](const char* option) {
    if (!name.empty()) name += ',';
    name += option;
  };
  if (rules.throwAgainOnSix) add("six-again");
  if (rules.bounceBack) add("bounce");
  if (rules.startNeed == RuleSet::StartNeed::Six) add("six-to-start");
  if (rules.startNeed == RuleSet::StartNeed::OneOrSix) add("one-or-six-to-start");
  if (rules.firstPlayer == RuleSet::FirstPlayer::Random) add("random-first");
  if (rules.firstPlayer == RuleSet::FirstPlayer::Alternating) add("alternate-first");
  return name;
}

bool parseRuleSet(std::string_view text, RuleSet& rules, std::string& error) {
  RuleSet read;
  bool classic = false;
  bool start = false;
  bool first = false;
  bool any = false;
  std::size_t at = 0;
  // The bound is inclusive so that the empty piece after a trailing comma is read too: "bounce,"
  // has length 7, the second pass starts at 7, and the empty option is refused as unknown. Without
  // a further comma, at becomes size + 1 and ends the loop.
  while (at <= text.size()) {
    const std::size_t comma = text.find(',', at);
    const std::string_view option = text.substr(at, comma == std::string_view::npos ? text.npos : comma - at);
    at = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    const std::string shown(option);
    auto repeated = [&](bool already) {
      if (already) error = "\"" + shown + "\" is given twice or contradicts another option";
      return already;
    };
    if (option == kClassic) {
      if (repeated(classic)) return false;
      classic = true;
    } else if (option == "six-again") {
      if (repeated(read.throwAgainOnSix)) return false;
      read.throwAgainOnSix = true;
    } else if (option == "bounce") {
      if (repeated(read.bounceBack)) return false;
      read.bounceBack = true;
    } else if (option == "six-to-start" || option == "one-or-six-to-start") {
      // Both start options write the same field, so they share one flag; otherwise the later one
      // would silently win.
      if (repeated(start)) return false;
      start = true;
      read.startNeed = option == "six-to-start" ? RuleSet::StartNeed::Six : RuleSet::StartNeed::OneOrSix;
    } else if (option == "random-first" || option == "alternate-first") {
      if (repeated(first)) return false;
      first = true;
      read.firstPlayer = option == "random-first" ? RuleSet::FirstPlayer::Random : RuleSet::FirstPlayer::Alternating;
    } else {
      error = "unknown house rule \"" + shown +
              "\" (six-again, bounce, six-to-start, one-or-six-to-start, random-first, alternate-first, or classic)";
      return false;
    }
    any = true;
  }
  if (!any) {
    error = "no house rule given";
    return false;
  }
  // Checked after the loop so that "classic,bounce" and "bounce,classic" fail alike.
  if (classic && !read.isDefault()) {
    error = "\"classic\" is the rule set with every option off: it cannot be given with others";
    return false;
  }
  rules = read;
  return true;
}

int firstSeat(const RuleSet& rules, int seats, int gamesBefore, int randomPick) {
  if (seats < 1) return 1;
  switch (rules.firstPlayer) {
    case RuleSet::FirstPlayer::Fixed:
      return 1;
    case RuleSet::FirstPlayer::Random:
      // The remainder of a negative number is negative in C++, hence the second step: a pick of -1
      // with 4 seats gives -1, then 3, so seat 4.
      return 1 + ((randomPick % seats) + seats) % seats;
    case RuleSet::FirstPlayer::Alternating:
      return 1 + ((gamesBefore % seats) + seats) % seats;
  }
  return 1;
}

}  // namespace boardRules
