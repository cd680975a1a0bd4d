#include "board/MainGameObject.h"

#include "board/BoardEvents.h"
#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "board/GameConfi.h"
#include "board/PlayerMovement.h"
#include "board/UserInfoText.h"
#include "dice/DieApplyFource.h"
#include "online/NetRoomFn.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/debug/DebugDraw.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/log/Log.h"
#include "platform/net/Network.h"
#include "platform/physics/Camera.h"
#include "platform/physics/Physics.h"

#include <algorithm>
#include <utility>
#include <cmath>

using namespace s3d;

namespace {

constexpr const char* kYourTurn = "It's Your Turn";
constexpr const char* kWaitForTurn = "Wait for your turn";
constexpr const char* kWon = "Won the game!!!";
constexpr const char* kLost = "Better luck next time :(";

// Who plays and by which rules, from the settings the screens chose. An
// online match is always the classic two sides and rules: both devices
// must play the same game.
TurnCycle::Setup setupFromSettings() {
  TurnCycle::Setup setup;
  if (GameConfi::isMultiplayerGame) return setup;
  setup.rules = GameConfi::rules;
  if (!GameConfi::seats.empty()) {
    setup.seats = static_cast<int>(GameConfi::seats.size());
    for (const GameConfi::Seat& seat : GameConfi::seats) setup.persons.push_back(seat.person);
  }
  return setup;
}

}  // namespace

MainGameObject::MainGameObject(GameObject& owner)
    : Script(owner),
      turns_(std::make_shared<TurnCycle>(
          GameConfi::isMultiplayerGame, [this] { return playersSide(); }, DieApplyFource::enableClickNow,
          setupFromSettings())) {
  turns_->handlers.turnChanged = [this](int side) { onTurnChanged(side); };
  turns_->handlers.gameEnded = [this](int side) { onGameEnded(side); };
  // What the die and the tokens announce, forwarded to the turn cycle.
  BoardEvents::dieThrown.subscribe(this, [this] {
    turns_->thrown();
    stopTurnClock();
    if (GameConfi::isMultiplayerGame) multiPlayerMovementDone = turns_->movesDoneReported();
  });
  BoardEvents::dieValueReported.subscribe(this, [this](std::int32_t value) { moveCharNow(value); });
  BoardEvents::tokenSettled.subscribe(
      this, [this](GameConfi::GameChars who, std::int32_t box) { onTokenSettled(who, box); });
  // The scene's controls.
  registerOperation("pausePlayToggleGame", [this] { pausePlayToggleGame(); });
  registerOperation("upateVolumeInfo", [this] { upateVolumeInfo(); });
  registerOperation("throwDiceAgain", [this] { throwDiceAgain(); });
  registerOperation("resetGame", [this] { resetGame(); });
  registerOperation("mouseOver", [this] { mouseOver(); });
  // Scheduled by name.
  registerOperation("ExitMultiplayerGame", [this] { ExitMultiplayerGame(); });
  // The match's remote calls that reach this object.
  registerRemote("RPC_MyMovementDone", &MainGameObject::RPC_MyMovementDone);
  registerRemote("RPC_EndGame", &MainGameObject::RPC_EndGame);
  registerRemote("RPC_RequestForRestartGame", &MainGameObject::RPC_RequestForRestartGame);
  registerRemote("RPC_RestartGame", &MainGameObject::RPC_RestartGame);
  registerRemote("RPC_DeclineRestart", &MainGameObject::RPC_DeclineRestart);
  registerRemote("RPC_TurnClock", &MainGameObject::RPC_TurnClock);
  registerOperation("showTurnClock", [this] { showTurnClock(); });
  registerOperation("showAwayCountDown", [this] { showAwayCountDown(); });
  registerOperation("ExitToLobby", [this] { ExitToLobby(); });
}

MainGameObject::~MainGameObject() {
  BoardEvents::dieThrown.unsubscribe(this);
  BoardEvents::dieValueReported.unsubscribe(this);
  BoardEvents::tokenSettled.unsubscribe(this);
}

// ------------------------------------------------------------ scene start

void MainGameObject::start() {
  log::info("GameConfi.userSelection---{}---{}", gameCharName(GameConfi::charPlayer1),
            gameCharName(GameConfi::charPlayer2));
  if (playBUtton) playBUtton->setEnabled(false);
  Time::setTimeScale(1);
  GameConfi::initGame();
  HideAllPlayers();

  auto slot = [this](GameConfi::GameChars character) -> Ref<GameObject> {
    const auto index = static_cast<std::size_t>(character);
    if (index < gameCharsLisArr.size() && gameCharsLisArr[index]) return gameCharsLisArr[index];
    log::error("the board has no token for the character {}", gameCharName(character));
    return {};
  };
  seatList_ = GameConfi::isMultiplayerGame ? std::vector<GameConfi::Seat>{{GameConfi::charPlayer1, true, ""},
                                                                         {GameConfi::charPlayer2, false, ""}}
                                            : GameConfi::seatList();
  seatList_.resize(static_cast<std::size_t>(turns_->seats()));
  seatTokens_.clear();
  for (const GameConfi::Seat& seat : seatList_) seatTokens_.push_back(slot(seat.character));
  if (seatTokens_[0] && seatTokens_[0] == seatTokens_[1].get()) {
    log::warn("both sides play {}; they share one token", gameCharName(seatList_[0].character));
  }
  for (const Ref<GameObject>& token : seatTokens_) {
    if (!token) continue;
    token->setActive(true);
    if (auto* movement = movementOf(token)) movement->rules = turns_->rules();
  }
  boardLinks::registerWithPauseScreen(*this);
  // A resumed game goes on where it was left (any game on this machine);
  // any other starts with the rule set's first seat.
  const bool resumable = !GameConfi::isMultiplayerGame;
  const std::optional<SavedGame> resumed = saved_.begin(resumable, seatList_, turns_->rules());
  // Online, a board loaded for a player who came back to its match.
  std::optional<KeptMatch> kept;
  if (GameConfi::isMultiplayerGame) kept = std::exchange(NetRoomFn::keptMatch, std::nullopt);
  bool classicStart = true;
  if (kept) {
    rebuildKeptMatch(*kept);
  } else if (resumed) {
    for (std::size_t i = 0; i < seatTokens_.size() && i < resumed->seats.size(); ++i) {
      if (auto* m = movementOf(seatTokens_[i])) m->placeOnBox(resumed->seats[i].box);
    }
    updateMyLastBox(resumed->seats[0].box);
    classicStart = resumed->sideToMove == 1;
    if (classicStart) {
      turns_->begin();
    } else {
      turns_->begin(resumed->sideToMove);
    }
    // Left in a run of 6s: its third still sends the token back.
    turns_->resumeRun(resumed->sixesInRow);
    turnBeganOn_ = resumed->turnBeganOn;
  } else {
    // Online, the room's matches take turns at beginning.
    NetRoomFn* rooms = NetRoomFn::instance.get();
    int first = GameConfi::isMultiplayerGame
                    ? (rooms ? rooms->beginBoard() : 1)
                    : boardRules::firstSeat(turns_->rules(), turns_->seats(), GameConfi::gamesBegun,
                                            turns_->rules().firstPlayer == boardRules::RuleSet::FirstPlayer::Random
                                                ? Random::range(0, turns_->seats())
                                                : 0);
    // A replay plays its first seat again, whatever the rule set would pick.
    if (GameConfi::firstSeatOfReplay >= 1 && GameConfi::firstSeatOfReplay <= turns_->seats()) {
      first = GameConfi::firstSeatOfReplay;
    }
    ++GameConfi::gamesBegun;
    firstSide_ = first;
    // The classic game: side 1 may throw at once. Otherwise the first seat's
    // turn is announced as every other (a banner, or the computer's throw).
    classicStart = first == 1 && (GameConfi::isMultiplayerGame || GameConfi::seats.empty());
    if (classicStart) {
      turns_->begin();
    } else {
      turns_->begin(first);
    }
  }

  if (GameConfi::isMultiplayerGame) {
    pv = getComponent<NetworkView>();
    if (!pv) log::error("the turn controller has no network view; the match's calls cannot be sent");
    if (settingsButton) settingsButton->setActive(true);
    boardLinks::subscribeRestartEvents(*this);
    playerExit_.subscribe(
        *this, [this](const std::string& name) { OnUserExit(name); },
        [this](const std::string& cause) { OnConnectionLost(cause); });
    subscribeMatchEvents();
    if (kept && kept->handingOver) {
      // The last move hands the turn over once both reports are in; this
      // device's own may never have reached the server.
      setTurnLine(kWaitForTurn);
      if (!kept->reportedByYou) checkForUserTurn();
    } else if (turns_->sideToMove() == playersSide()) {
      startBanner(kYourTurn, true);
      setTurnLine(kYourTurn);
    } else {
      setTurnLine(kWaitForTurn);
    }
  } else {
    if (settingsButton) settingsButton->setActive(false);
    if (!classicStart) turns_->announceNextTurn();
  }
  upateVolumeInfo();
}

void MainGameObject::HideAllPlayers() {
  gameCharsLisArr.clear();
  if (!gameChars) {
    log::error("the turn controller has no gameChars to take the tokens from");
    return;
  }
  gameCharsLisArr.resize(static_cast<std::size_t>(gameChars->childCount()));
  for (Transform* child : gameChars->children()) {
    GameObject& token = child->gameObject();
    token.setActive(false);
    auto* movement = token.getComponent<PlayerMovement>();
    if (!movement) {
      log::warn("\"{}\" under gameChars has no PlayerMovement; it is not a token", token.name());
      continue;
    }
    const auto index = static_cast<std::int32_t>(movement->myCharname);
    if (index < 0 || index >= static_cast<std::int32_t>(gameCharsLisArr.size())) {
      log::warn("token \"{}\" plays character {}, which has no slot among {} tokens", token.name(), index,
                gameCharsLisArr.size());
      continue;
    }
    gameCharsLisArr[static_cast<std::size_t>(index)] = token;
  }
}

// ------------------------------------------------------------ turn cycle

void MainGameObject::moveCharNow(int numberOfSteps) {
  log::debug("moveCharNow");
  const Ref<GameObject> mover = tokenOf(turns_->sideToMove());
  PlayerMovement* movement = movementOf(mover);
  // A move that starts now (a token still moving takes its next one when at
  // rest): the box it leaves is shown, or "No move" when the count would
  // carry the token past box 100. The third 6 of a turn sends the token
  // back to the box the turn began on.
  const bool startsNow = movement && !movement->isMoving();
  const bool sentBack = startsNow && turns_->thirdSixInRow(numberOfSteps);
  const bool refused = startsNow && !sentBack && !movement->targetOf(numberOfSteps);
  toBeMoveChar = mover;
  if (diceValueTextBox) diceValueTextBox->setText(std::to_string(numberOfSteps));
  if (!movement) {
    log::error("moveCharNow({}): the side to move has no token", numberOfSteps);
    return;
  }
  if (turns_->sixesInRow() == 0) turnBeganOn_ = movement->currentBoxNumber;
  // Every value passes the turn, whether the token can move or not (but a
  // 6 under the house rule).
  movingSide_ = turns_->valueRead(refused, numberOfSteps);
  saved_.valueRead(movingSide_, turns_->sideToMove(), turns_->sixesInRow(), turnBeganOn_);
  if (sentBack) {
    movement->moveBackTo(turnBeganOn_);
    return;
  }
  if (refused) {
    showText("No move");
  } else if (startsNow && movement->currentBoxNumber >= 1) {
    updateMyLastBox(movement->currentBoxNumber);
  }
  movement->moveMySteps(numberOfSteps);
}

void MainGameObject::onTokenSettled(GameConfi::GameChars who, std::int32_t box) {
  std::vector<int> playing;
  for (std::size_t i = 0; i < seatTokens_.size(); ++i) {
    PlayerMovement* movement = movementOf(seatTokens_[i]);
    if (movement && movement->myCharname == who) playing.push_back(static_cast<int>(i) + 1);
  }
  if (playing.empty()) {
    log::debug("a token that plays no side ({}) came to rest; the turn does not hear of it", gameCharName(who));
    return;
  }
  // Two sides may play one token; then it is the side that moved last.
  const int side = playing.size() > 1 ? movingSide_ : playing.front();
  turns_->tokenSettled(side);
  saved_.settled(side, box);
  startRoutine(handBackRoutine(side, box == boardModel::kLastBox));
}

Routine MainGameObject::handBackRoutine(int side, bool finished) {
  co_await WaitForSeconds{PlayerMovement::kRestSeconds};
  turns_->moveHandedBack(side);
  if (finished) {
    finishedSide_ = side;
    endGame();
  } else {
    checkForUserTurn();
  }
}

void MainGameObject::checkForUserTurn() {
  if (GameConfi::isMultiplayerGame) {
    sendToAll("RPC_MyMovementDone", whosTrun());
    return;
  }
  if (turns_->turnAlreadyUnderWay()) {
    log::debug("checkForUserTurn: a throw or a move is already under way; it hands the turn on");
  }
  turns_->announceNextTurn();
}

void MainGameObject::onTurnChanged(int side) {
  if (GameConfi::isMultiplayerGame) {
    if (side == playersSide()) {
      startBanner(kYourTurn, true);
      setTurnLine(kYourTurn);
    } else {
      setTurnLine(kWaitForTurn);
    }
    return;
  }
  if (turns_->isPersonsSide(side)) {
    startBanner(turnText(side), true);
    setTurnLine(turnText(side));
    return;
  }
  setTurnLine(GameConfi::seats.empty() ? std::string(kWaitForTurn) : turnText(side));
  if (DieApplyFource::myObj) {
    turns_->throwAsked();
    DieApplyFource::myObj->ThrowSysDie(1);
  } else {
    log::error("the computer's turn has come but the board has no die");
  }
}

void MainGameObject::endGame() {
  if (GameConfi::isMultiplayerGame) {
    // The side whose token came to rest on box 100 here: the other device
    // may hear this before its own die has rested and its turn has passed.
    const int winner = finishedSide_ != 0 ? finishedSide_ : (turns_->sideToMove() == 1 ? 2 : 1);
    sendToAll("RPC_EndGame", std::to_string(winner));
    return;
  }
  turns_->endGame();
}

void MainGameObject::onGameEnded(int side) {
  if (GameConfi::isMultiplayerGame) {
    // Each device shows its own result, on every report (RPC_EndGame).
    BoardEvents::gameEnded.raise(side);
    return;
  }
  const bool playerWon = turns_->isPersonsSide(side);
  log::info("endGame: side {} reached box 100; {}", side, playerWon ? "a player won" : "the computer won");
  BoardEvents::gameEnded.raise(side);
  if (GameConfi::seats.empty()) {
    boardLinks::showWinPanel(true, playerWon ? kWon : kLost, playerWon);
    return;
  }
  boardLinks::showWinPanel(true, placesText(side), playerWon);
}

void MainGameObject::showText(const std::string& val) {
  // A refusal is shown only when a person throws next: the banner opens
  // that person's throw.
  if (!turns_->isPersonsSide(turns_->sideToMove())) return;
  setTurnLine(val);
  startBanner(val, false);
}

void MainGameObject::updateMyLastBox(int lastBoxValue) {
  if (playersLastBoxValue) playersLastBoxValue->setText(std::to_string(lastBoxValue));
}

// --------------------------------------------------------------- controls

void MainGameObject::pausePlayToggleGame() {
  if (GameConfi::isMultiplayerGame) {
    toggleMatchMenu();
    return;
  }
  auto* moving = movementOf(toBeMoveChar);
  if (Time::timeScale() == 0) {
    Time::setTimeScale(1);
    if (moving) moving->pauseVolume(false);
    if (playBUtton) playBUtton->setEnabled(false);
    // Resumed past the pause menu (the resume image): the menu goes too.
    if (boardLinks::isPauseShow()) boardLinks::showPauseMenu(false);
    return;
  }
  boardLinks::clearAds();
  boardLinks::showPauseMenu(true);
  Time::setTimeScale(0);
  if (moving) moving->pauseVolume(true);
  if (playBUtton) playBUtton->setEnabled(true);
}

void MainGameObject::toggleMatchMenu() {
  // The other device plays on whatever this one shows, so an online match
  // is never frozen here: the menu offers the sound and leaving only.
  matchMenuOpen_ = !matchMenuOpen_;
  if (matchMenuOpen_) boardLinks::clearAds();
  if (boardLinks::isPauseShow() != matchMenuOpen_) boardLinks::showPauseMenu(matchMenuOpen_);
  if (playBUtton) playBUtton->setEnabled(matchMenuOpen_);
}

void MainGameObject::upateVolumeInfo() {
  for (const Ref<GameObject>& token : seatTokens_) {
    if (auto* m = movementOf(token)) m->setVolume(GameConfi::vol);
  }
  if (DieApplyFource* die = DieApplyFource::getMyClassObj()) die->setVolume(GameConfi::vol);
}

void MainGameObject::throwDiceAgain() {
  if (!DieApplyFource::myObj) return;
  turns_->throwAsked();
  DieApplyFource::myObj->ThrowSysDie(1);
}

void MainGameObject::resetGame() {
  for (const Ref<GameObject>& token : seatTokens_) {
    if (auto* m = movementOf(token)) m->resetToStart();
  }
  // The die may be thrown again.
  turns_->tokensReset();
  saved_.restarted();
  if (playersLastBoxValue) playersLastBoxValue->setText("0");
  if (diceValueTextBox) diceValueTextBox->setText("---");
  Time::setTimeScale(1);
}

void MainGameObject::mouseOver() {
  Camera* camera = Camera::main();
  if (!camera) return;
  RaycastHit hit;
  if (Physics::raycast(camera->screenPointToRay(Input::mousePosition()), hit, 25.0f,
                       LayerMask::getMask("BoardLayer"))) {
    Debug::drawRay(camera->transform().position(), hit.point, Color::green());
  }
}

void MainGameObject::update() {
  if (Input::getKeyUp(Key::Escape)) onBackKey();
}

void MainGameObject::onBackKey() {
  if (boardLinks::isQuitShow()) {
    boardLinks::showQuitMenu(false);
  } else if (!boardLinks::isPauseShow()) {
    boardLinks::showQuitMenu(true);
  } else {
    boardLinks::clearAds();
    boardLinks::resumeGame();
  }
}

// ------------------------------------------------------------------ online

int MainGameObject::playersSide() const {
  if (!GameConfi::isMultiplayerGame) return 1;
  // The room's master client plays side 1.
  return Network::service().isMasterClient() ? 1 : 2;
}

bool MainGameObject::ownsTurn() const { return playersSide() == turns_->sideToMove(); }

bool MainGameObject::personThrows() const {
  return GameConfi::isMultiplayerGame ? ownsTurn() : turns_->isPersonsSide(turns_->sideToMove());
}

std::string MainGameObject::whosTrun() const { return turns_->sideToMove() == 2 ? "2" : "1"; }

void MainGameObject::RPC_MyMovementDone(std::string _whosTurn) {
  turns_->moveDoneReported(_whosTurn == "1" ? 1 : 2);
  multiPlayerMovementDone = turns_->movesDoneReported();
}

void MainGameObject::RPC_EndGame(std::string winningSide) {
  stopTurnClock();
  if (NetRoomFn* rooms = NetRoomFn::instance.get()) rooms->matchOver();
  // Decided once, on the first of the two arrivals; the second shows the same.
  turns_->matchEnded(matchWinner(winningSide));
  const bool won = turns_->winner() == playersSide();
  log::info("RPC_EndGame: the {} won the match", won ? "local player" : "other player");
  boardLinks::showWinPanel(true, won ? kWon : kLost, won);
}

int MainGameObject::matchWinner(const std::string& reported) const {
  // What this board shows outranks the report: a token of its own side on
  // box 100 (unless both sides play one token, which tells no side apart).
  PlayerMovement* one = movementOf(tokenOf(1));
  PlayerMovement* two = movementOf(tokenOf(2));
  if (one && two && one != two) {
    const bool oneHome = one->currentBoxNumber == boardModel::kLastBox;
    const bool twoHome = two->currentBoxNumber == boardModel::kLastBox;
    if (oneHome != twoHome) return oneHome ? 1 : 2;
  }
  // The sender's own board had settled the finishing move; this one may not
  // have read that die yet.
  if (reported == "1" || reported == "2") return reported == "1" ? 1 : 2;
  const int lastMover = turns_->sideToMove() == 1 ? 2 : 1;
  log::warn("RPC_EndGame: the report \"{}\" names no side; side {}, which gave the last value here, won", reported,
            lastMover);
  return lastMover;
}

void MainGameObject::RPC_TurnClock(std::int32_t side, std::int32_t msLeft) {
  if ((side != 1 && side != 2) || msLeft < 0) {
    log::warn("RPC_TurnClock({}, {}) refused: a side is 1 or 2 and the time left is not negative", side, msLeft);
    return;
  }
  cancelInvoke("showTurnClock");
  if (msLeft > 0) {
    // The server keeps the clock; this device only counts down to show it.
    turnClockEndsAt_ = Time::unscaledTime() + msLeft / 1000.0;
    showTurnClock();
    return;
  }
  turnClockEndsAt_ = 0;
  showTurnClock();
  throwForLateTurn(side);
}

void MainGameObject::stopTurnClock() {
  if (turnClockEndsAt_ == 0) return;
  turnClockEndsAt_ = 0;
  cancelInvoke("showTurnClock");
  if (turnClockText) turnClockText->setText("");
}

void MainGameObject::showTurnClock() {
  const double left = turnClockEndsAt_ - Time::unscaledTime();
  const bool shown = turnClockEndsAt_ > 0 && left <= kTurnClockShownSeconds && left > 0 && !turns_->turnAlreadyUnderWay();
  if (turnClockText) turnClockText->setText(shown ? std::to_string(static_cast<int>(std::ceil(left))) : "");
  if (turnClockEndsAt_ <= 0 || left <= 0) return;
  // Again at the next whole second left (at once when the last ten begin).
  const double untilWhole = left - std::floor(left);
  const double wait = left > kTurnClockShownSeconds ? left - kTurnClockShownSeconds : (untilWhole > 0 ? untilWhole : 1.0);
  invokeRealtime("showTurnClock", static_cast<float>(wait) + 0.001f);
}

void MainGameObject::throwForLateTurn(int side) {
  // Each device throws only for its own player; the other's device throws
  // for the other when its own notice comes.
  if (side != playersSide()) return;
  DieApplyFource* die = DieApplyFource::myObj.get();
  if (!die) {
    log::error("the turn's time is up but the board has no die to throw");
    return;
  }
  if (!turns_->playerMayThrow() || die->isAwaitingThrowMessage()) {
    log::info("the turn's time is up, but its throw is already under way");
    return;
  }
  log::info("the turn's time is up: the die is thrown for the player");
  die->throwDieNow();
}

void MainGameObject::RestartMultiplayerGame() {
  // Both players asked to play again: that is the answer to either request.
  if (restartAskedThere_) return RestartResponse(true);
  restartAskedHere_ = true;
  restartAsked_ = true;
  boardLinks::showBlocker(" Restart Request Pending...");
  if (pv) pv->RPC("RPC_RequestForRestartGame", RpcTarget::Others);
}

void MainGameObject::RPC_RequestForRestartGame() {
  if (restartAskedHere_) {
    log::info("RPC_RequestForRestartGame: both players asked to play again; the board starts again");
    return RestartResponse(true);
  }
  restartAskedThere_ = true;
  restartAsked_ = true;
  boardLinks::showMultiplayerRequestPanel();
}

void MainGameObject::endRestartRequest() {
  // However a restart request ends, the slow motion of its wait ends with it.
  Time::setTimeScale(1);
}

void MainGameObject::RestartResponse(bool isAccepted) {
  endRestartRequest();
  if (isAccepted) {
    if (pv) pv->RPC("RPC_RestartGame", RpcTarget::All);
    return;
  }
  boardLinks::showBlocker("Exiting game..");
  if (pv) pv->RPC("RPC_DeclineRestart", RpcTarget::Others);
  invoke("ExitMultiplayerGame", 5.0f);
}

void MainGameObject::RPC_RestartGame() {
  if (!restartAsked_) {
    log::info("RPC_RestartGame: no restart is asked for on this board (the second of two acceptances); ignored");
    return;
  }
  restartAsked_ = false;
  endRestartRequest();
  dropMatchSubscriptions();
  log::info("RPC_RestartGame: the board starts again");
  // One load per device: the master client loads the board and the other
  // device follows that load. Were both to load it themselves, the other
  // device would load it a second time when the master's load reached it.
  // The board's place in the scene table, the same on every device.
  const int board = SceneManager::buildIndexOf("boardGame");
  if (board < 0) {
    log::error("RPC_RestartGame: the scene table has no \"boardGame\"; the board cannot be loaded again");
    return;
  }
  if (NetRoomFn* rooms = NetRoomFn::instance.get()) {
    rooms->LoadScene(board);
  } else if (Network::service().isMasterClient()) {
    Network::service().loadLevel(board);
  }
}

void MainGameObject::RPC_DeclineRestart() {
  endRestartRequest();
  boardLinks::showBlocker("Decline Restart.. Exiting game..");
  invoke("ExitMultiplayerGame", 5.0f);
}

void MainGameObject::OnUserExit(std::string userName) {
  log::info("OnUserExit: {} left the match", userName);
  endRestartRequest();
  awayUntil_ = 0;
  cancelInvoke("showAwayCountDown");
  if (turns_->phase() == TurnCycle::Phase::Ended) {
    // The match is over: nobody won by the departure, and the player goes
    // on to find the next match.
    boardLinks::showBlocker(userName + " left the room. The match is over; back to the lobby.");
    if (!isInvoking("ExitToLobby")) invoke("ExitToLobby", 3.0f);
    return;
  }
  boardLinks::showBlocker(userName + " Disconnected the game you won the game!!!");
  invoke("ExitMultiplayerGame", 5.0f);
}

void MainGameObject::OnConnectionLost(std::string cause) {
  log::warn("OnConnectionLost: {}; leaving the match for the main menu", cause);
  endRestartRequest();
  boardLinks::showBlocker(NetRoomFn::kConnectionLostText);
  if (!isInvoking("ExitMultiplayerGame")) invoke("ExitMultiplayerGame", 5.0f);
}

void MainGameObject::ExitMultiplayerGame() {
  dropMatchSubscriptions();
  log::info("ExitMultiplayerGame: leaving the match for the main menu");
  boardLinks::disconnectTheMultiplayer();
  boardLinks::leaveBoardAfterMatch();
}

void MainGameObject::ExitToLobby() {
  dropMatchSubscriptions();
  log::info("ExitToLobby: the other player left after the end; back to the lobby");
  boardLinks::leaveBoardForLobby();
}

void MainGameObject::subscribeMatchEvents() {
  if (matchEventsSubscribed_) return;
  matchEventsSubscribed_ = true;
  NetRoomFn::OnPlayerAwayFromRoom.subscribe(this, &MainGameObject::OnPlayerAway);
  NetRoomFn::OnPlayerBackInRoom.subscribe(this, &MainGameObject::OnPlayerBack);
  NetRoomFn::OnLinkInterrupted.subscribe(this, &MainGameObject::OnLinkInterrupted);
}

void MainGameObject::OnPlayerAway(std::string userName, int msLeft) {
  log::info("OnPlayerAway: {}'s link dropped; its seat is kept {} ms", userName, msLeft);
  awayName_ = userName;
  awayUntil_ = Time::unscaledTime() + std::max(0, msLeft) / 1000.0;
  // No clock runs while the other is away: the server starts the turn again
  // on its return.
  stopTurnClock();
  showAwayCountDown();
}

void MainGameObject::showAwayCountDown() {
  if (awayUntil_ <= 0) return;
  const double left = std::max(0.0, awayUntil_ - Time::unscaledTime());
  boardLinks::showBlocker(NetRoomFn::awayText(awayName_, left));
  // The server says when the seat is given up (the other's departure).
  if (left > 0) invokeRealtime("showAwayCountDown", static_cast<float>(left - std::floor(left) > 0 ? left - std::floor(left) : 1.0));
}

void MainGameObject::OnPlayerBack(std::string userName) {
  log::info("OnPlayerBack: {} came back to the match", userName);
  awayUntil_ = 0;
  cancelInvoke("showAwayCountDown");
  boardLinks::hideBlocker();
}

void MainGameObject::OnLinkInterrupted(std::string cause) {
  log::warn("OnLinkInterrupted: {}; coming back to the match", cause);
  stopTurnClock();
  boardLinks::showBlocker(NetRoomFn::kComingBackText);
}

void MainGameObject::rebuildKeptMatch(const KeptMatch& match) {
  // The values replayed by the rules, without the walks: where each token
  // stands, the box the last move left (the "Last box" readout) and the
  // last value (the die's readout).
  int boxes[2] = {0, 0};
  int lastLeft = 0;
  int side = match.firstSide == 2 ? 2 : 1;
  for (const int value : match.values) {
    int& box = boxes[side - 1];
    if (box >= 1 && boardRules::walkEnd(box, value, turns_->rules())) lastLeft = box;
    box = boardRules::boxAfterMove(box, value, turns_->rules());
    side = 3 - side;
  }
  for (int s = 1; s <= 2; ++s) {
    if (auto* m = movementOf(tokenOf(s))) m->placeOnBox(std::min(boxes[s - 1], boardModel::kLastBox - 1));
  }
  if (lastLeft >= 1) updateMyLastBox(lastLeft);
  if (diceValueTextBox && !match.values.empty()) diceValueTextBox->setText(std::to_string(match.values.back()));
  firstSide_ = match.firstSide == 2 ? 2 : 1;
  turns_->resumeMatch(match.sideToMove, match.handingOver, match.reports);
  log::info("the board stands as the match was kept: {} die values, side {} to throw, boxes {} and {}",
            match.values.size(), turns_->sideToMove(), boxes[0], boxes[1]);
  BoardEvents::matchRebuilt.raise(std::vector<std::int32_t>(match.values.begin(), match.values.end()), firstSide_);
}

void MainGameObject::dropMatchSubscriptions() {
  boardLinks::unsubscribeRestartEvents(*this);
  playerExit_.unsubscribe();
  if (matchEventsSubscribed_) {
    matchEventsSubscribed_ = false;
    NetRoomFn::OnPlayerAwayFromRoom.unsubscribe(this, &MainGameObject::OnPlayerAway);
    NetRoomFn::OnPlayerBackInRoom.unsubscribe(this, &MainGameObject::OnPlayerBack);
    NetRoomFn::OnLinkInterrupted.unsubscribe(this, &MainGameObject::OnLinkInterrupted);
  }
}

void MainGameObject::onDestroy() { dropMatchSubscriptions(); }

// ----------------------------------------------------------------- helpers

Ref<GameObject> MainGameObject::tokenOf(int side) const {
  if (side < 1 || side > static_cast<int>(seatTokens_.size())) return {};
  return seatTokens_[static_cast<std::size_t>(side - 1)];
}

std::string MainGameObject::seatName(int side) const {
  if (side >= 1 && side <= static_cast<int>(seatList_.size())) {
    const GameConfi::Seat& seat = seatList_[static_cast<std::size_t>(side - 1)];
    if (!seat.name.empty()) return seat.name;
    return gameCharName(seat.character);
  }
  return "Player " + std::to_string(side);
}

std::string MainGameObject::turnText(int side) const {
  if (GameConfi::seats.empty()) return kYourTurn;
  return seatName(side) + "'s turn";
}

std::string MainGameObject::placesText(int winner) const {
  // The winner first, then the others by the box they stand on (the
  // higher first; a tie keeps seat order).
  std::vector<std::pair<int, int>> others;  // box, side
  for (int side = 1; side <= static_cast<int>(seatTokens_.size()); ++side) {
    if (side == winner) continue;
    const PlayerMovement* movement = movementOf(tokenOf(side));
    others.emplace_back(movement ? movement->currentBoxNumber : 0, side);
  }
  std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string text = seatName(winner) + " won the game!!!";
  int place = 2;
  for (const auto& [box, side] : others) {
    text += fmt::format("\n{}. {} (box {})", place++, seatName(side), box);
  }
  return text;
}

PlayerMovement* MainGameObject::movementOf(const Ref<GameObject>& token) const {
  return token ? token->getComponent<PlayerMovement>() : nullptr;
}

void MainGameObject::setTurnLine(const std::string& text) {
  if (userInfoText) userInfoText->setText(text);
}

void MainGameObject::startBanner(const std::string& text, bool waitAndDisplay) {
  if (UserInfoText::myObj) {
    UserInfoText::myObj->startTextAnimation(text, waitAndDisplay);
  } else {
    log::warn("no turn banner on this board to show \"{}\"; the die's tap opens at once", text);
    turns_->openGateForPlayer();
  }
}

void MainGameObject::sendToAll(const std::string& method, const std::string& argument) {
  if (!pv) {
    log::error("\"{}\" cannot be sent: the turn controller has no network view", method);
    return;
  }
  pv->RPC(method, RpcTarget::All, argument);
}
