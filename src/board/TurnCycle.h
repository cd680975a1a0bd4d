// The turn cycle of a game on the board, as a state machine with no scene:
// whose throw comes next, what the turn is doing (awaiting a throw, a throw
// asked for, the die being read, a token walking, a move handing the turn
// over, the game over), and the throw gate, the flag that lets a tap on the
// board throw. The turn controller feeds it what the die and the tokens
// announce and acts on what it answers; the die asks it whether a tap may
// throw, and the banner asks it to open the gate.
//
// A throw can overlap the hand-over of the move before it: the banner's
// "No move" opens the gate while the refused token still waits out its two
// seconds at rest, and the player may throw then. So the machine keeps the
// throw's progress and each side's move apart, and the phase it answers is
// the one furthest along.
#pragma once

#include "board/RuleSet.h"

#include <array>
#include <functional>
#include <vector>

class TurnCycle {
 public:
  enum class Phase {
    AwaitingThrow,  // nothing under way: the side to move may throw
    Throwing,       // a throw is asked for and the die not yet pushed
    Reading,        // the die was pushed and its number is not yet read
    Moving,         // a token walks, climbs or is bitten
    HandingOver,    // a token rests; the turn passes when its move is over
    Ended,          // a token reached box 100
  };

  // What the cycle announces.
  struct Handlers {
    // The side (1 to the seats) whose throw comes next, once the last move is over.
    std::function<void(int side)> turnChanged;
    // The side that reached box 100.
    std::function<void(int side)> gameEnded;
  };

  // The most seats a board takes.
  static constexpr int kMaxSeats = 4;

  // Who plays and by which rules. The default is the classic game: two
  // seats, the one `playersSide` answers thrown by this device's player,
  // the classic rules.
  struct Setup {
    int seats = 2;  // 2 to kMaxSeats, thrown in seat order
    // One entry a seat: whether a person on this device throws for it.
    // Empty: the seat `playersSide` answers is the only person's.
    std::vector<bool> persons;
    boardRules::RuleSet rules;
  };

  // `playersSide` answers the side this device's player throws for (1
  // against the computer; online, the room's master client plays side 1).
  // `throwGate` is the gate the die reads; the cycle alone writes it.
  TurnCycle(bool online, std::function<int()> playersSide, bool& throwGate);
  TurnCycle(bool online, std::function<int()> playersSide, bool& throwGate, Setup setup);

  Handlers handlers;

  // --- Inputs --------------------------------------------------------------
  // The scene has started: side 1 may throw at once.
  void begin();
  // The scene has started with another seat first (a rule set's first seat,
  // or a resumed game's side to move): the gate opens only for a person's
  // seat; the turn controller announces that seat's turn.
  void begin(int firstSide);
  // A resumed game: the side to move had thrown this many 6s in a row (0
  // to 2) in its turn under way; with another throw after a 6 they count
  // toward the third.
  void resumeRun(int sixesInRow);
  // The computer's throw (or a throw again) is scheduled.
  void throwAsked();
  // The die was pushed: a tap, the computer's throw or an online throw
  // message. Closes the gate.
  void thrown();
  // The die's number was read; the side to move passes the turn on to the
  // next seat and answers the side whose token moves. A refused move ("No
  // move") never walks. With another throw after a 6, a 6 keeps the turn
  // unless it is the third in a row.
  int valueRead(bool refused, int value = 0);
  // That side's token came to rest.
  void tokenSettled(int side);
  // That side's move is over (two seconds at rest).
  void moveHandedBack(int side);
  // Against the computer, after a move off box 100: announces the next turn
  // unless a throw or a move is already under way, which hands the turn on
  // when it ends.
  void announceNextTurn();
  // Against the computer, after a move onto box 100.
  void endGame();
  // Online: one device's end-of-move report (each device sends one to both),
  // naming the side whose throw comes next; the second hands the turn over.
  void moveDoneReported(int nextSide);
  // Online: an end-of-match report naming the side that reached box 100;
  // the first ends the game and fixes the winner, later ones change nothing.
  void matchEnded(int winner);
  // Both tokens were put back on the start square: the gate opens.
  void tokensReset();
  // Online: the match this device came back to, as the room server kept it:
  // `sideToMove` gives the next value; when the last move is still being
  // handed over, `reportsIn` of its two end-of-move reports are in and the
  // turn passes with the rest. The gate stays closed: the turn's
  // announcement (or the hand-over) opens it.
  void resumeMatch(int sideToMove, bool handingOver, int reportsIn);
  // The banner shows its text: the gate opens if the player may throw.
  void openGateForPlayer();

  // --- Answers -------------------------------------------------------------
  int sideToMove() const { return sideToMove_; }
  int seats() const { return setup_.seats; }
  const boardRules::RuleSet& rules() const { return setup_.rules; }
  // Whether a person on this device throws for the side.
  bool isPersonsSide(int side) const;
  // Whether the value, read now, would be the third 6 of the side's turn:
  // its token then goes back to the box the turn began on.
  bool thirdSixInRow(int value) const;
  // The 6s the side to move has thrown in a row this turn.
  int sixesInRow() const { return sixes_; }
  Phase phase() const;
  bool gateOpen() const { return gate_; }
  // The game goes on, the player's side gives the next value, no throw is
  // asked for or being read, no token walks, and online the last move has
  // been handed over.
  bool playerMayThrow() const;
  // A throw asked for or being read, or a move not yet over.
  bool turnAlreadyUnderWay() const;
  // Online: end-of-move reports since the last throw.
  int movesDoneReported() const { return movesDone_; }
  // The side that reached box 100 once the game is over, else 0.
  int winner() const { return winner_; }

 private:
  bool throwUnderWay() const { return throwsAsked_ > 0 || reading_; }
  std::size_t slot(int side) const {
    return side >= 1 && side <= setup_.seats ? static_cast<std::size_t>(side - 1) : 0;
  }
  bool anyWalking() const;
  bool anyMoving() const;

  bool online_;
  std::function<int()> playersSide_;
  bool& gate_;
  Setup setup_;
  int sideToMove_ = 1;
  int lastMover_ = 0;
  int sixes_ = 0;
  int throwsAsked_ = 0;
  bool reading_ = false;
  std::array<bool, kMaxSeats> walking_{};
  std::array<bool, kMaxSeats> moving_{};
  bool awaitingHandOver_ = false;  // online: a move whose two reports are not both in
  int movesDone_ = 0;
  bool ended_ = false;
  int winner_ = 0;
};
