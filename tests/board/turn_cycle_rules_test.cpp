// The turn cycle's rules with no scene: sequences of what the die, the
// tokens and the other device announce, and the phase, the side to move,
// the gate and the announcements they must lead to.
#include "board/TurnCycle.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Phase = TurnCycle::Phase;

// One step of a sequence, written as text so that a table reads as a story:
// "thrown", "read", "read refused", "settled 1", "over 1", "announce",
// "end", "asked", "done 1" (an online end-of-move report naming side 1),
// "match end N", "reset", "banner".
struct Case {
  const char* name;
  bool online;
  // What the cycle's callback answers. In the online rows, 1 and 2 give the two devices' views of
  // the same match.
  int playersSide;
  std::vector<std::string> steps;
  Phase phase;
  // The turn passes when the value is read, not when the token stops, so after "thrown", "read"
  // this is already 2 while side 1 still walks.
  int sideToMove;
  // Kept apart from playerMayThrow because an open gate is not enough: after a reset during the
  // hand-over to the computer the gate is open, yet the player may not throw.
  bool gate;
  bool playerMayThrow;
  std::string announced;  // "turn N" and "end N", in order
};

// GoogleTest prints the parameter of a failing case through this, so the failure shows the row's
// name.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class Sequences : public ::testing::TestWithParam<Case> {};

TEST_P(Sequences, ReachTheirPhase) {
  const Case& c = GetParam();
  // The cycle works on this variable itself, so it is declared first and outlives the cycle. The
  // checks below compare it with gateOpen() to show that the two agree.
  bool gate = false;
  TurnCycle cycle(c.online, [&] { return c.playersSide; }, gate);
  std::string announced;
  auto note = [&](const std::string& what) { announced += (announced.empty() ? "" : ", ") + what; };
  // The handlers are in place before begin(), so an announcement made while starting would be
  // noted too; the rows with no steps expect none.
  cycle.handlers.turnChanged = [&](int side) { note("turn " + std::to_string(side)); };
  cycle.handlers.gameEnded = [&](int side) { note("end " + std::to_string(side)); };
  cycle.begin();
  for (const std::string& step : c.steps) {
    if (step == "thrown") {
      cycle.thrown();
    } else if (step == "read") {
      cycle.valueRead(false);
    } else if (step == "read refused") {
      cycle.valueRead(true);
    } else if (step.starts_with("settled ")) {
      // The number given to substr is the length of the prefix with its space: "settled 1" loses 8
      // characters and leaves "1".
      cycle.tokenSettled(std::stoi(step.substr(8)));
    } else if (step.starts_with("over ")) {
      cycle.moveHandedBack(std::stoi(step.substr(5)));
    } else if (step == "announce") {
      cycle.announceNextTurn();
    } else if (step == "end") {
      cycle.endGame();
    } else if (step == "asked") {
      cycle.throwAsked();
    } else if (step.starts_with("done ")) {
      cycle.moveDoneReported(std::stoi(step.substr(5)));
    } else if (step.starts_with("match end ")) {
      cycle.matchEnded(std::stoi(step.substr(10)));
    } else if (step == "reset") {
      cycle.tokensReset();
    } else if (step == "banner") {
      cycle.openGateForPlayer();
    } else {
      // A misspelt step stops the case here; skipping it would let a row pass without playing its
      // whole sequence.
      FAIL() << "unknown step " << step;
    }
  }
  EXPECT_EQ(cycle.phase(), c.phase);
  EXPECT_EQ(cycle.sideToMove(), c.sideToMove);
  EXPECT_EQ(gate, c.gate);
  EXPECT_EQ(cycle.gateOpen(), c.gate);
  EXPECT_EQ(cycle.playerMayThrow(), c.playerMayThrow);
  EXPECT_EQ(announced, c.announced);
}

// A plain move runs "thrown" (Reading), "read" (Moving, side already passed on), "settled"
// (HandingOver), "over" and "announce" (AwaitingThrow). The steps "settled" and "over" name the
// side that moved, which by then is no longer the side to move. A win is likewise credited to the
// last mover: "end 1" is announced with side 2 to move. When the player throws during the rest
// after "No move", the late "over 2" and "announce" must leave the phase at Reading, so "turn 1"
// is missing from that row.
const Case kAgainstTheComputer[] = {
    {"start", false, 1, {}, Phase::AwaitingThrow, 1, true, true, ""},
    {"a tap's throw closes the gate", false, 1, {"thrown"}, Phase::Reading, 1, false, false, ""},
    {"the value moves side 1 and passes the turn", false, 1, {"thrown", "read"}, Phase::Moving, 2, false, false, ""},
    {"at rest the move hands over", false, 1, {"thrown", "read", "settled 1"}, Phase::HandingOver, 2, false, false,
     ""},
    {"after the rest the computer's turn is announced", false, 1, {"thrown", "read", "settled 1", "over 1", "announce"},
     Phase::AwaitingThrow, 2, false, false, "turn 2"},
    {"the computer's throw is asked for", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "asked"}, Phase::Throwing, 2, false, false, "turn 2"},
    {"a banner on the computer's turn keeps the gate shut", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "banner"}, Phase::AwaitingThrow, 2, false, false,
     "turn 2"},
    {"after the computer's move the player's turn; the banner opens the gate", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "asked", "thrown", "read", "settled 2", "over 2",
      "announce", "banner"},
     Phase::AwaitingThrow, 1, true, true, "turn 2, turn 1"},
    {"a refused move never walks: at once handing over", false, 1, {"thrown", "read refused"}, Phase::HandingOver, 2,
     false, false, ""},
    {"\"No move\" of side 2 opens the gate during its rest", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "asked", "thrown", "read refused", "settled 2", "banner"},
     Phase::HandingOver, 1, true, true, "turn 2"},
    {"a tap while \"No move\" is up: the rest's end announces nothing", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "asked", "thrown", "read refused", "settled 2", "banner",
      "thrown", "over 2", "announce"},
     Phase::Reading, 1, false, false, "turn 2"},
    {"that throw's move announces the computer's turn", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "asked", "thrown", "read refused", "settled 2", "banner",
      "thrown", "over 2", "announce", "read", "settled 1", "over 1", "announce"},
     Phase::AwaitingThrow, 2, false, false, "turn 2, turn 2"},
    {"the banner after the player's throw keeps the gate shut", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "asked", "thrown", "read", "settled 2", "over 2",
      "announce", "thrown", "banner"},
     Phase::Reading, 1, false, false, "turn 2, turn 1"},
    {"side 1 on box 100 wins", false, 1, {"thrown", "read", "settled 1", "over 1", "end"}, Phase::Ended, 2, false,
     false, "end 1"},
    {"side 2 on box 100 wins", false, 1,
     {"thrown", "read", "settled 1", "over 1", "announce", "asked", "thrown", "read", "settled 2", "over 2", "end"},
     Phase::Ended, 1, false, false, "turn 2, end 2"},
    {"a reset opens the gate", false, 1, {"thrown", "read", "settled 1", "reset"}, Phase::HandingOver, 2, true, false,
     ""},
};

// With no name generator the cases are numbered by their place in the table, so a row inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(AgainstTheComputer, Sequences, ::testing::ValuesIn(kAgainstTheComputer));

// Online there is no "announce" step: the second "done" report makes the cycle hand over the turn
// by itself. Reports are counted, not matched by side, so "done 2" twice is enough. Until the
// second one arrives the phase stays HandingOver, and a banner must not open the gate.
const Case kOnline[] = {
    {"the master's first turn", true, 1, {}, Phase::AwaitingThrow, 1, true, true, ""},
    {"the other device may not throw for side 1", true, 2, {}, Phase::AwaitingThrow, 1, true, false, ""},
    {"the throw message: both devices move side 1", true, 1, {"thrown", "read"}, Phase::Moving, 2, false, false, ""},
    {"one report changes nothing", true, 2, {"thrown", "read", "settled 1", "over 1", "done 2"},
     Phase::HandingOver, 2, false, false, ""},
    {"the second report hands the turn to the other device", true, 2,
     {"thrown", "read", "settled 1", "over 1", "done 2", "done 2", "banner"}, Phase::AwaitingThrow, 2, true, true,
     "turn 2"},
    {"\"No move\" opens no gate before both reports are in", true, 1,
     {"thrown", "read", "settled 1", "over 1", "done 2", "done 2", "thrown", "read refused", "settled 2", "banner"},
     Phase::HandingOver, 1, false, false, "turn 2"},
    {"a throw message starts the count again", true, 1,
     {"thrown", "read", "settled 1", "over 1", "done 2", "thrown"}, Phase::Reading, 2, false, false, ""},
    {"the first end report ends the match, the second changes nothing", true, 1,
     {"thrown", "read", "settled 1", "over 1", "match end 1", "match end 2"}, Phase::Ended, 2, false, false, "end 1"},
};

INSTANTIATE_TEST_SUITE_P(Online, Sequences, ::testing::ValuesIn(kOnline));

TEST(TurnCycleCountTest, OnlineReportsAreCountedFromTheLastThrow) {
  bool gate = false;
  TurnCycle cycle(true, [] { return 1; }, gate);
  // A report before any throw still counts, which gives the throw below something to clear.
  cycle.moveDoneReported(1);
  EXPECT_EQ(cycle.movesDoneReported(), 1);
  cycle.thrown();
  EXPECT_EQ(cycle.movesDoneReported(), 0);
  cycle.moveDoneReported(2);
  cycle.moveDoneReported(2);
  EXPECT_EQ(cycle.movesDoneReported(), 2);
}

}  // namespace

namespace {

// One whole move of the side to move: thrown, read, at rest, handed back,
// the next turn announced. Answers the side that moved.
int playMove(TurnCycle& cycle, int value, bool refused) {
  // Only a computer's seat goes through throwAsked(). The side must be looked up before the value
  // is read, since reading it may pass the turn.
  if (!cycle.isPersonsSide(cycle.sideToMove())) cycle.throwAsked();
  cycle.thrown();
  // The mover comes from valueRead(), because sideToMove() may already name the next seat; the
  // calls below need the one whose token moved.
  const int mover = cycle.valueRead(refused, value);
  cycle.tokenSettled(mover);
  cycle.moveHandedBack(mover);
  cycle.announceNextTurn();
  return mover;
}

TEST(TurnCycleSeatsTest, FourSeatsTwoPersonsTwoComputersThrowInSeatOrder) {
  bool gate = false;
  TurnCycle::Setup setup;
  setup.seats = 4;
  // The first entry is seat 1, so seats 1 and 2 are persons and 3 and 4 computers.
  setup.persons = {true, true, false, false};
  TurnCycle cycle(false, [] { return 1; }, gate, setup);
  std::vector<int> announced;
  cycle.handlers.turnChanged = [&](int side) { announced.push_back(side); };
  cycle.begin();
  // A plain move, a refusal ("No move"), a 6, a value onto a ladder or a
  // snake: the same to the cycle, which passes the turn on every time.
  const struct {
    int value;
    bool refused;
  } moves[] = {{3, false}, {5, true}, {6, false}, {1, false}, {4, false}, {6, true}, {2, false}, {6, false}};
  std::vector<int> movers;
  for (const auto& move : moves) {
    const int side = cycle.sideToMove();
    // Seat 2 may throw although the callback answers 1: in a local game each person's seat counts.
    // No banner is played here, so this must hold as soon as the turn is announced.
    EXPECT_EQ(cycle.playerMayThrow(), side <= 2) << "seat " << side;
    movers.push_back(playMove(cycle, move.value, move.refused));
  }
  // The 6s of seats 3 and 4 pass the turn like any other value, as throwAgainOnSix is not set in
  // this test.
  EXPECT_EQ(movers, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
  // One step ahead of the movers, since each move announces the seat after it; the refused moves
  // announce too.
  EXPECT_EQ(announced, (std::vector<int>{2, 3, 4, 1, 2, 3, 4, 1}));
  cycle.endGame();
  EXPECT_EQ(cycle.phase(), TurnCycle::Phase::Ended);
}

TEST(TurnCycleSeatsTest, SixAgainKeepsTheTurnUntilTheThirdSix) {
  bool gate = false;
  TurnCycle::Setup setup;
  setup.seats = 3;
  setup.rules.throwAgainOnSix = true;
  TurnCycle cycle(false, [] { return 1; }, gate, setup);
  // Seat 3 opens instead of seat 1, so the first pass of the turn also checks the wrap from the
  // last seat to the first.
  cycle.begin(3);
  EXPECT_FALSE(gate);  // seat 3 is the computer's
  std::vector<int> movers;
  std::vector<bool> thirdSix;
  for (const int value : {6, 2, 6, 6, 6, 6, 1}) {
    // Asked before the move, with the value about to be read. Seat 1 gets true on its third 6; the
    // 6 that follows is seat 2's first and gives false, so a run does not carry over to the next
    // seat.
    thirdSix.push_back(cycle.thirdSixInRow(value));
    movers.push_back(playMove(cycle, value, false));
  }
  // 6 again for seat 3, then 2 passes; seat 1's three 6s; seat 2 and on.
  EXPECT_EQ(movers, (std::vector<int>{3, 3, 1, 1, 1, 2, 2}));
  EXPECT_EQ(thirdSix, (std::vector<bool>{false, false, false, false, true, false, false}));
  // Seat 2's 6 kept the turn and its 1 passed it to seat 3, so the side to move now differs from
  // the last mover, which the winner check below relies on.
  EXPECT_EQ(cycle.sideToMove(), 3);
  int winner = 0;
  // Set only now; turnChanged is never set in this test, so the turns above are announced with an
  // empty handler and the cycle has to cope with that.
  cycle.handlers.gameEnded = [&](int side) { winner = side; };
  cycle.endGame();
  EXPECT_EQ(winner, 2);  // the side that gave the last value
}

}  // namespace
