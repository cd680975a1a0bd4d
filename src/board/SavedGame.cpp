#include "board/SavedGame.h"

#include "board/BoardModel.h"
#include "platform/log/Log.h"
#include "platform/records/Json.h"
#include "platform/storage/StoredSettings.h"

using namespace s3d;

namespace savedGame {

std::string toText(const SavedGame& game) { return records::toJson(game); }

std::optional<SavedGame> fromText(const std::string& text, std::string& why) {
  SavedGame game;
  std::string error;
  if (!records::fromJson(text, game, &error)) {
    why = "not a saved game: " + error;
    return std::nullopt;
  }
  if (game.version != kVersion) {
    why = fmt::format("version {} (this build reads {})", game.version, kVersion);
    return std::nullopt;
  }
  if (game.rules != "default") {
    why = fmt::format("rule set \"{}\" (this build plays \"default\")", game.rules);
    return std::nullopt;
  }
  if (game.seats.size() != 2) {
    why = fmt::format("{} seats (this build plays 2)", game.seats.size());
    return std::nullopt;
  }
  for (const SavedSeat& seat : game.seats) {
    if (!isGameChar(seat.character)) {
      why = fmt::format("no character {}", seat.character);
      return std::nullopt;
    }
    // Box 100 ends the game, which then has no record.
    if (seat.box < 0 || seat.box >= boardModel::kLastBox) {
      why = fmt::format("a token on box {}", seat.box);
      return std::nullopt;
    }
  }
  if (game.seats[0].computer || !game.seats[1].computer) {
    why = "the seats are not a player against the computer";
    return std::nullopt;
  }
  if (game.sideToMove < 1 || game.sideToMove > static_cast<std::int32_t>(game.seats.size())) {
    why = fmt::format("seat {} to move", game.sideToMove);
    return std::nullopt;
  }
  if (game.moves < 0) {
    why = fmt::format("{} moves", game.moves);
    return std::nullopt;
  }
  return game;
}

bool store(const SavedGame& game) {
  if (StoredSettings::setString(kKey, toText(game))) return true;
  log::warn("the game could not be saved for a later resume: {}", StoredSettings::lastWriteError());
  return false;
}

std::optional<SavedGame> load() {
  if (!StoredSettings::has(kKey)) return std::nullopt;
  std::string why;
  std::optional<SavedGame> game = fromText(StoredSettings::getString(kKey), why);
  if (!game) log::warn("the stored game cannot be resumed ({}); it is ignored", why);
  return game;
}

void clear() {
  if (!StoredSettings::has(kKey)) return;
  if (!StoredSettings::deleteKey(kKey)) {
    log::warn("the finished game's record could not be removed: {}", StoredSettings::lastWriteError());
  }
}

}  // namespace savedGame
