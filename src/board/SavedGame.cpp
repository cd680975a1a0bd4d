/*
 * Turns a game in progress into JSON text and back, and keeps one such record in the stored
 * settings under a single key. Text read back passes through a chain of checks before it counts as
 * a game, and the first failed check supplies the reason. The conversions to the board's own rule
 * set and seat list do not repeat those checks, so they expect a record that has passed them.
 */
#include "board/SavedGame.h"

#include "board/BoardModel.h"
#include "online/PlayerNickname.h"
#include "platform/log/Log.h"
#include "platform/records/Json.h"
#include "platform/storage/StoredSettings.h"

using namespace s3d;

namespace savedGame {

namespace {
// Older records name the classic rules "default", or not at all.
bool isClassicName(const std::string& name) { return name.empty() || name == "default" || name == "classic"; }

// The classic game against the computer, as the board started it with no
// seats chosen: a person then the computer, with the classic texts.
bool isClassicSeating(const SavedGame& game) {
  return game.seats.size() == 2 && !game.seats[0].computer && game.seats[1].computer && game.seats[0].name.empty() &&
         game.seats[1].name.empty();
}
}  // namespace

// The parse result is dropped: a name that cannot be read leaves the rules at their classic
// defaults, and fromText has already refused such a record.
boardRules::RuleSet rulesOf(const SavedGame& game) {
  boardRules::RuleSet rules;
  std::string error;
  if (!isClassicName(game.rules)) boardRules::parseRuleSet(game.rules, rules, error);
  return rules;
}

// An empty list stands for the classic seating, not for a game without players. The cast of the
// character relies on the isGameChar check in fromText.
std::vector<GameConfi::Seat> seatsOf(const SavedGame& game) {
  if (isClassicSeating(game)) return {};
  std::vector<GameConfi::Seat> seats;
  for (const SavedSeat& seat : game.seats) {
    // A name is shown on the banner and the end panel as a typed one is.
    seats.push_back({static_cast<GameConfi::GameChars>(seat.character), !seat.computer,
                     playerNickname::clean(seat.name)});
  }
  return seats;
}

std::string toText(const SavedGame& game) { return records::toJson(game); }

// On failure why holds the reason; on success it is not written.
std::optional<SavedGame> fromText(const std::string& text, std::string& why) {
  SavedGame game;
  std::string error;
  if (!records::fromJson(text, game, &error)) {
    why = "not a saved game: " + error;
    return std::nullopt;
  }
  // Only an exact match passes, so older and newer records are both refused.
  if (game.version != kVersion) {
    why = fmt::format("version {} (this build reads {})", game.version, kVersion);
    return std::nullopt;
  }
  // Stays at the defaults for a classic name; the check of the sixes further down reads it.
  boardRules::RuleSet rules;
  std::string ruleError;
  if (!isClassicName(game.rules) && !boardRules::parseRuleSet(game.rules, rules, ruleError)) {
    why = fmt::format("rule set \"{}\" ({})", game.rules, ruleError);
    return std::nullopt;
  }
  if (game.seats.size() < 2 || game.seats.size() > 4) {
    why = fmt::format("{} seats (a game has 2 to 4)", game.seats.size());
    return std::nullopt;
  }
  for (std::size_t i = 0; i < game.seats.size(); ++i) {
    const SavedSeat& seat = game.seats[i];
    if (!isGameChar(seat.character)) {
      why = fmt::format("no character {}", seat.character);
      return std::nullopt;
    }
    // Comparing with the earlier seats alone covers each pair once. The message counts from 1: i =
    // 2 and j = 0 are reported as seats 1 and 3.
    for (std::size_t j = 0; j < i; ++j) {
      // Each seat walks its own token; two seats on one would move it twice.
      if (game.seats[j].character == seat.character) {
        why = fmt::format("seats {} and {} both play character {}", j + 1, i + 1, seat.character);
        return std::nullopt;
      }
    }
    // Box 100 ends the game, which then has no record.
    if (seat.box < 0 || seat.box >= boardModel::kLastBox) {
      why = fmt::format("a token on box {}", seat.box);
      return std::nullopt;
    }
  }
  if (game.sideToMove < 1 || game.sideToMove > static_cast<std::int32_t>(game.seats.size())) {
    why = fmt::format("seat {} to move", game.sideToMove);
    return std::nullopt;
  }
  if (game.moves < 0) {
    why = fmt::format("{} moves", game.moves);
    return std::nullopt;
  }
  // The third 6 ends the turn, so at most 2 can be pending. Without six-again the count must be 0:
  // a 1 under "bounce" is refused.
  if (game.sixesInRow < 0 || game.sixesInRow > 2 || (game.sixesInRow > 0 && !rules.throwAgainOnSix)) {
    why = fmt::format("{} sixes in a row under the rule set \"{}\"", game.sixesInRow, game.rules);
    return std::nullopt;
  }
  // This is the box a third 6 sends the token back to, so it has the same range as a token's box,
  // 0 to 99.
  if (game.turnBeganOn < 0 || game.turnBeganOn >= boardModel::kLastBox) {
    why = fmt::format("a turn that began on box {}", game.turnBeganOn);
    return std::nullopt;
  }
  return game;
}

bool store(const SavedGame& game) {
  if (StoredSettings::setString(kKey, toText(game))) return true;
  log::warn("the game could not be saved for a later resume: {}", StoredSettings::lastWriteError());
  return false;
}

// No record and a refused record both give an empty result, but only the refused one is logged. It
// stays in storage, so later loads warn again until it is overwritten or cleared.
std::optional<SavedGame> load() {
  if (!StoredSettings::has(kKey)) return std::nullopt;
  std::string why;
  std::optional<SavedGame> game = fromText(StoredSettings::getString(kKey), why);
  if (!game) log::warn("the stored game cannot be resumed ({}); it is ignored", why);
  return game;
}

void clear() {
  // Clearing when nothing is stored is a silent no-op. If the removal fails, the caller is not
  // told and the warning is the only sign.
  if (!StoredSettings::has(kKey)) return;
  if (!StoredSettings::deleteKey(kKey)) {
    log::warn("the finished game's record could not be removed: {}", StoredSettings::lastWriteError());
  }
}

}  // namespace savedGame
