#include "board/GameReplay.h"

#include "board/BoardEvents.h"
#include "board/GameConfi.h"
#include "board/MainGameObject.h"
#include "board/PlayerMovement.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/records/Json.h"

using namespace s3d;

namespace gameReplay {

std::string toText(const GameReplay& replay) { return records::toJson(replay); }

std::optional<GameReplay> fromText(const std::string& text, std::string& why) {
  GameReplay replay;
  std::string error;
  if (!records::fromJson(text, replay, &error)) {
    why = "not a replay: " + error;
    return std::nullopt;
  }
  if (replay.version != kVersion) {
    why = fmt::format("replay version {} (this build plays {})", replay.version, kVersion);
    return std::nullopt;
  }
  if (replay.kind != "local" && replay.kind != "online") {
    why = fmt::format("kind \"{}\" (local or online)", replay.kind);
    return std::nullopt;
  }
  if (replay.rules != "default") {
    why = fmt::format("rule set \"{}\" (this build plays \"default\")", replay.rules);
    return std::nullopt;
  }
  if (!isGameChar(replay.player1) || !isGameChar(replay.player2)) {
    why = fmt::format("characters {} and {}", replay.player1, replay.player2);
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
  if (replay.winner != 1 && replay.winner != 2) {
    why = fmt::format("winner {}", replay.winner);
    return std::nullopt;
  }
  return replay;
}

}  // namespace gameReplay

GameReplayRecorder::GameReplayRecorder(GameObject& owner) : Script(owner) {
  BoardEvents::dieThrown.subscribe(this, [this] {
    // A throw of this device's player is a tap: the computer's side never
    // taps, and online the other device's throws arrive as messages.
    // The side to move passes on only when the value is read.
    auto* controller = getComponent<MainGameObject>();
    if (controller && controller->ownsTurn()) record_.taps.push_back(Time::time() - startedAt_);
  });
  BoardEvents::dieValueReported.subscribe(this, [this](std::int32_t value) { record_.values.push_back(value); });
  BoardEvents::tokenSettled.subscribe(this, [this](GameConfi::GameChars who, std::int32_t box) {
    if (static_cast<std::int32_t>(who) == record_.player1) record_.boxes1.push_back(box);
    if (static_cast<std::int32_t>(who) == record_.player2) record_.boxes2.push_back(box);
  });
  BoardEvents::gameEnded.subscribe(this, [this](std::int32_t side) {
    if (record_.winner != 0) return;
    record_.winner = side;
    if (resumed_) {
      log::info("the game was resumed part way; its replay is not kept");
      return;
    }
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
  record_.kind = GameConfi::isMultiplayerGame ? "online" : "local";
  record_.seed = gameReplay::runSeed;
  record_.player1 = static_cast<std::int32_t>(GameConfi::charPlayer1);
  record_.player2 = static_cast<std::int32_t>(GameConfi::charPlayer2);
  // Before the first move side 1 is to move: online, the other device's
  // player is side 1 when this one does not own the turn.
  auto* controller = getComponent<MainGameObject>();
  record_.localSide = GameConfi::isMultiplayerGame && controller && !controller->ownsTurn() ? 2 : 1;
  // A game resumed part way (the controller starts first and places the
  // tokens) lacks its first moves.
  resumed_ = false;
  for (int side = 1; side <= 2 && controller; ++side) {
    GameObject* token = controller->player(side);
    auto* movement = token ? token->getComponent<PlayerMovement>() : nullptr;
    if (movement && movement->currentBoxNumber != 0) resumed_ = true;
  }
}
