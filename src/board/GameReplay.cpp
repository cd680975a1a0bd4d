#include "board/GameReplay.h"

#include "board/BoardEvents.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "board/TokenSpeed.h"
#include "board/TurnCycle.h"
#include "online/PlayerNickname.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/records/Json.h"

#include <algorithm>

using namespace s3d;

namespace gameReplay {

std::string toText(const GameReplay& replay) { return records::toJson(replay); }

namespace {
// Version 1 named the classic rules "default".
bool isClassicName(const std::string& name) { return name == "default" || name == "classic"; }

// Why the seats cannot be played, or "" when they can.
std::string seatsProblem(const GameReplay& replay) {
  if (replay.seats.empty()) {
    if (!isGameChar(replay.player1) || !isGameChar(replay.player2)) {
      return fmt::format("characters {} and {}", replay.player1, replay.player2);
    }
    return {};
  }
  if (replay.seats.size() < 2 || replay.seats.size() > static_cast<std::size_t>(TurnCycle::kMaxSeats)) {
    return fmt::format("{} seats (a game has 2 to {})", replay.seats.size(), TurnCycle::kMaxSeats);
  }
  for (std::size_t i = 0; i < replay.seats.size(); ++i) {
    const std::int32_t character = replay.seats[i].character;
    if (!isGameChar(character)) return fmt::format("seat {} plays no character {}", i + 1, character);
    for (std::size_t j = 0; j < i; ++j) {
      // Each seat walks its own token; two seats on one would move it twice.
      if (replay.seats[j].character == character) {
        return fmt::format("seats {} and {} both play character {}", j + 1, i + 1, character);
      }
    }
  }
  if (replay.seats[0].character != replay.player1 || replay.seats[1].character != replay.player2) {
    return fmt::format("characters {} and {} are not those of seats 1 and 2 ({} and {})", replay.player1,
                       replay.player2, replay.seats[0].character, replay.seats[1].character);
  }
  return {};
}
}  // namespace

std::optional<GameReplay> fromText(const std::string& text, std::string& why) {
  GameReplay replay;
  std::string error;
  if (!records::fromJson(text, replay, &error)) {
    why = "not a replay: " + error;
    return std::nullopt;
  }
  if (replay.version < 1 || replay.version > kVersion) {
    why = fmt::format("replay version {} (this build plays 1 to {})", replay.version, kVersion);
    return std::nullopt;
  }
  if (replay.kind != "local" && replay.kind != "online") {
    why = fmt::format("kind \"{}\" (local or online)", replay.kind);
    return std::nullopt;
  }
  boardRules::RuleSet rules;
  std::string ruleError;
  if (!isClassicName(replay.rules) && !boardRules::parseRuleSet(replay.rules, rules, ruleError)) {
    why = fmt::format("rule set \"{}\" ({})", replay.rules, ruleError);
    return std::nullopt;
  }
  if (const std::string problem = seatsProblem(replay); !problem.empty()) {
    why = problem;
    return std::nullopt;
  }
  const int seats = replay.seats.empty() ? 2 : static_cast<int>(replay.seats.size());
  if (replay.kind == "online" && (seats != 2 || !rules.isDefault())) {
    why = "an online match with house rules or more than two seats (a match is the classic game for two)";
    return std::nullopt;
  }
  if (!tokenSpeed::isOffered(replay.speed)) {
    why = fmt::format("token speed {}", replay.speed);
    return std::nullopt;
  }
  if (replay.first < 1 || replay.first > seats) {
    why = fmt::format("seat {} threw first, of {} seats", replay.first, seats);
    return std::nullopt;
  }
  if (replay.localSide != 1 && replay.localSide != 2) {
    why = fmt::format("local side {}", replay.localSide);
    return std::nullopt;
  }
  if (replay.values.empty()) {
    why = "no die values";
    return std::nullopt;
  }
  for (std::int32_t value : replay.values) {
    if (value < 1 || value > 6) {
      why = fmt::format("die value {}", value);
      return std::nullopt;
    }
  }
  for (double tap : replay.taps) {
    if (!(tap >= 0)) {
      why = fmt::format("tap at {} s", tap);
      return std::nullopt;
    }
  }
  if (replay.winner < 1 || replay.winner > seats) {
    why = fmt::format("winner {}", replay.winner);
    return std::nullopt;
  }
  // A name is shown on the banner and the end panel as any typed one is.
  for (ReplaySeat& seat : replay.seats) seat.name = playerNickname::clean(seat.name);
  return replay;
}

std::vector<GameConfi::Seat> seatsOf(const GameReplay& replay) {
  if (replay.seats.empty()) {
    return {{static_cast<GameConfi::GameChars>(replay.player1), true, ""},
            {static_cast<GameConfi::GameChars>(replay.player2), false, ""}};
  }
  std::vector<GameConfi::Seat> seats;
  for (const ReplaySeat& seat : replay.seats) {
    seats.push_back({static_cast<GameConfi::GameChars>(seat.character), seat.person, seat.name});
  }
  return seats;
}

boardRules::RuleSet rulesOf(const GameReplay& replay) {
  boardRules::RuleSet rules;
  std::string error;
  if (!isClassicName(replay.rules)) boardRules::parseRuleSet(replay.rules, rules, error);
  return rules;
}

const std::vector<std::int32_t>& boxesOf(const GameReplay& replay, int seat) {
  switch (seat) {
    case 1: return replay.boxes1;
    case 2: return replay.boxes2;
    case 3: return replay.boxes3;
    default: return replay.boxes4;
  }
}

}  // namespace gameReplay

GameReplayRecorder::GameReplayRecorder(GameObject& owner) : Script(owner) {
  BoardEvents::dieThrown.subscribe(this, [this] {
    // A throw of this device's player is a tap: the computer's side never
    // taps, and online the other device's throws arrive as messages.
    // The side to move passes on only when the value is read.
    auto* controller = getComponent<MainGameObject>();
    if (controller && controller->personThrows()) record_.taps.push_back(Time::time() - startedAt_);
  });
  BoardEvents::dieValueReported.subscribe(this, [this](std::int32_t value) { record_.values.push_back(value); });
  BoardEvents::tokenSettled.subscribe(this, [this](GameConfi::GameChars who, std::int32_t box) {
    std::vector<std::int32_t>* boxes[] = {&record_.boxes1, &record_.boxes2, &record_.boxes3, &record_.boxes4};
    for (std::size_t i = 0; i < characters_.size() && i < 4; ++i) {
      if (characters_[i] == who) boxes[i]->push_back(box);
    }
    // Online, the other device's end message can arrive while the winning
    // token still walks here: its last box belongs to the kept replay too.
    if (kept_) gameReplay::last = record_;
  });
  BoardEvents::gameEnded.subscribe(this, [this](std::int32_t side) {
    if (record_.winner != 0) return;
    record_.winner = side;
    if (resumed_) {
      log::info("the game was resumed part way; its replay is not kept");
      return;
    }
    kept_ = true;
    gameReplay::last = record_;
  });
}

GameReplayRecorder::~GameReplayRecorder() {
  BoardEvents::dieThrown.unsubscribe(this);
  BoardEvents::dieValueReported.unsubscribe(this);
  BoardEvents::tokenSettled.unsubscribe(this);
  BoardEvents::gameEnded.unsubscribe(this);
}

void GameReplayRecorder::start() {
  startedAt_ = Time::time();
  record_ = GameReplay{};
  record_.version = gameReplay::kVersion;
  record_.kind = GameConfi::isMultiplayerGame ? "online" : "local";
  record_.seed = gameReplay::runSeed;
  record_.player1 = static_cast<std::int32_t>(GameConfi::charPlayer1);
  record_.player2 = static_cast<std::int32_t>(GameConfi::charPlayer2);
  // Before the first move side 1 is to move: online, the other device's
  // player is side 1 when this one does not own the turn.
  auto* controller = getComponent<MainGameObject>();
  record_.localSide = GameConfi::isMultiplayerGame && controller && !controller->ownsTurn() ? 2 : 1;
  // The seats, rules and speed the controller (which starts first) plays
  // with; the classic game keeps the record as version 1 wrote it, but for
  // its version.
  characters_ = {GameConfi::charPlayer1, GameConfi::charPlayer2};
  if (controller && !GameConfi::isMultiplayerGame) {
    characters_.clear();
    for (const GameConfi::Seat& seat : controller->seatList()) characters_.push_back(seat.character);
    if (!GameConfi::seats.empty()) {
      for (const GameConfi::Seat& seat : controller->seatList()) {
        record_.seats.push_back({static_cast<std::int32_t>(seat.character), seat.person, seat.name});
      }
    }
    record_.rules = boardRules::ruleSetName(GameConfi::rules);
    record_.speed = GameConfi::charMoveSpeed;
    record_.first = std::max(1, controller->firstSide());
  }
  // A game resumed part way (the controller starts first and places the
  // tokens) lacks its first moves.
  resumed_ = false;
  for (int side = 1; side <= static_cast<int>(characters_.size()) && controller; ++side) {
    GameObject* token = controller->player(side);
    auto* movement = token ? token->getComponent<PlayerMovement>() : nullptr;
    if (movement && movement->currentBoxNumber != 0) resumed_ = true;
  }
}
