// A player whose link drops mid-match keeps its seat for a while: the match
// record the server follows, the others' notices, the seat's token (the only
// way back: not the room's name, not the nickname, not a spent token), the
// seat given up when its time is over, and a turn clock that never throws
// for an absent player.
#include "server/src/MatchRecord.h"
#include "server/src/TurnClock.h"
#include "support/WireClient.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace s3d::testing {
namespace {

using K = wire::ServerMessage;
using server::MatchRecord;

// ---- the record, as plain logic -----------------------------------------

struct Step {
  int senderSide;
  const char* method;  // "load" for the master's level load (number: the level)
  std::int32_t number;
  const char* text;
  bool flag;
};

struct RecordCase {
  const char* name;
  std::vector<Step> steps;
  // The throws the record accepted in this match, in order.
  std::vector<std::int32_t> values;
  int sideToMove;
  int firstSide;
  // True from an accepted throw until both sides have reported the move done. The reports below
  // count towards that and go back to 0 with the second.
  bool handingOver;
  int reports;
  // Stays -1 for a side that has not named one.
  std::pair<int, int> characters;
};

class MatchRecordSteps : public ::testing::TestWithParam<RecordCase> {};

TEST_P(MatchRecordSteps, FollowTheMatch) {
  MatchRecord record;
  for (const Step& s : GetParam().steps) {
    if (std::string(s.method) == "load") {
      record.levelLoaded(s.number);
    } else {
      // The record's call takes the flag before the text, the other way round from Step.
      record.callRelayed(s.senderSide, {s.method, s.number, s.flag, s.text});
    }
  }
  EXPECT_EQ(record.values(), GetParam().values);
  EXPECT_EQ(record.sideToMove(), GetParam().sideToMove);
  EXPECT_EQ(record.firstSide(), GetParam().firstSide);
  EXPECT_EQ(record.handingOver(), GetParam().handingOver);
  EXPECT_EQ(record.reports(), GetParam().reports);
  EXPECT_EQ(std::make_pair(record.character(1), record.character(2)), GetParam().characters);
}

constexpr const char* kThrow = server::kThrowCall;
constexpr const char* kDone = server::kMoveDoneCall;
constexpr const char* kPick = server::kCharacterCall;

// The side to move changes with the throw, not with the reports: after side 1's 4 it is side 2 to
// move while the record still waits for both reports. In the fourth case the 3 comes from the
// wrong side, 7 is not on a die, 2 counts, and 5 comes from the right side but before the reports.
// In the rematch case level 4 and then 2 are different levels and leave side 1 first; 2 again
// empties the values and puts side 2 first. In the last, 6 and 0 carry the other side's flag and
// change nothing.
INSTANTIATE_TEST_SUITE_P(
    Calls, MatchRecordSteps,
    ::testing::Values(
        RecordCase{"NothingBeforeALevelLoad", {{1, kThrow, 4, "", false}}, {}, 1, 1, false, 0, {-1, -1}},
        RecordCase{"AThrowWaitsForBothReports",
                   {{1, "load", 2, "", false}, {1, kThrow, 4, "", false}, {2, kDone, 0, "2", false}},
                   {4}, 2, 1, true, 1, {-1, -1}},
        RecordCase{"BothReportsEndTheMove",
                   {{1, "load", 2, "", false}, {1, kThrow, 4, "", false}, {1, kDone, 0, "2", false},
                    {2, kDone, 0, "2", false}, {2, kThrow, 6, "", false}},
                   {4, 6}, 1, 1, true, 0, {-1, -1}},
        RecordCase{"ThrowsOutOfTurnOrMidMoveOrOffTheDieAreNotValues",
                   {{1, "load", 2, "", false}, {2, kThrow, 3, "", false}, {1, kThrow, 7, "", false},
                    {1, kThrow, 2, "", false}, {2, kThrow, 5, "", false}},
                   {2}, 2, 1, true, 0, {-1, -1}},
        RecordCase{"TheSameLevelAgainIsARematchTheOtherSideBegins",
                   {{1, "load", 4, "", false}, {1, "load", 2, "", false}, {1, kThrow, 1, "", false},
                    {1, "load", 2, "", false}},
                   {}, 2, 2, false, 0, {-1, -1}},
        RecordCase{"EachSideNamesItsOwnCharacterNeverTheOthers",
                   {{1, kPick, 3, "", true}, {2, kPick, 3, "", false}, {2, kPick, 5, "", false},
                    {1, kPick, 6, "", false}, {2, kPick, 0, "", true}},
                   {}, 1, 1, false, 0, {3, 5}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A level load begins a match and the end call ends it. The server tests below lean on this: a
// dropped player's seat is kept only while a match is under way.
TEST(MatchRecord, AnEndedMatchIsNoLongerUnderWay) {
  MatchRecord record;
  EXPECT_FALSE(record.underWay());
  record.levelLoaded(2);
  EXPECT_TRUE(record.underWay());
  record.callRelayed(1, {server::kEndCall, 0, false, "1"});
  EXPECT_FALSE(record.underWay());
}

// ---- the server ---------------------------------------------------------

std::vector<std::pair<int, int>> heardClockCalls(const WireClient& c) {
  std::vector<std::pair<int, int>> out;
  for (const wire::RpcCall& call : c.calls()) {
    // Argument 0 is the side whose turn begins, argument 1 its time in milliseconds. Calls cleared
    // from the inbox no longer count, so clearing it starts the count anew.
    if (call.method() == server::kTurnClockCall) out.emplace_back(call.args(0).int_value(), call.args(1).int_value());
  }
  return out;
}

// The flag says whether the sender is the master; the record takes a pick only when it fits the
// sender's side. TARGET_ALL brings the call back to the sender too, which the counts in
// boardUnderWay include.
void pick(WireClient& c, int character, bool master) {
  wire::ClientMessage m;
  auto* r = m.mutable_rpc();
  r->set_view_id(4);
  r->set_method(server::kCharacterCall);
  r->set_target(wire::TARGET_ALL);
  r->add_args()->set_int_value(character);
  r->add_args()->set_bool_value(master);
  c.send(m);
}

// The clients come from the rig and are held by reference, so a Match must not outlive the rig it
// was made with.
struct Match {
  WireClient& a;  // the master: side 1
  WireClient& b;  // side 2
  std::string bToken;
};

// Two players in room "match" who chose characters 3 and 5, on the board
// (level 2), after side 1 threw a 4, both reported, and side 2 threw a 6.
Match boardUnderWay(ServerRig& rig) {
  WireClient& a = rig.connect("ann");
  WireClient& b = rig.connect("bob");
  a.createRoom("match");
  EXPECT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
  b.joinRoom("match");
  EXPECT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
  // Taken out now, since b's inbox is cleared below and this message would go with it.
  const std::string token = b.take(K::kJoined)->joined().seat_token();
  // Each device sends when the last call has reached it, as on the board.
  pick(a, 3, true);
  EXPECT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 1; }));
  pick(b, 5, false);
  EXPECT_TRUE(rig.pumpUntil([&] { return a.calls().size() == 2; }));
  a.loadLevel(2);
  a.call(server::kThrowCall, wire::TARGET_ALL, 4);
  a.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "2");
  // Five calls: two picks, the turn clock that the level load starts, the throw and a's report.
  EXPECT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 5; }));
  b.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "2");
  // Two more: b's own report and the clock for side 2's turn, which starts when both have
  // reported.
  EXPECT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 7; }));
  b.call(server::kThrowCall, wire::TARGET_ALL, 6);
  EXPECT_TRUE(rig.pumpUntil([&] { return a.calls().size() == 8 && b.calls().size() == 8; }));
  // The tests count calls from here, with side 1 to move, side 2's 6 thrown and no report of it
  // yet.
  a.inbox.clear();
  b.inbox.clear();
  return {a, b, token};
}

TEST(KeptSeat, OnlyTheSeatsTokenBringsADroppedPlayerBackToItsMatch) {
  ServerRig rig;
  auto [a, b, token] = boardUnderWay(rig);
  ASSERT_EQ(token.size(), 64u);  // 256 bits
  b.vanish();
  // The server has to notice the dead link by itself, hence the wait of up to 8 seconds.
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kPlayerAway); }, 8));
  const auto away = a.take(K::kPlayerAway)->player_away();
  EXPECT_EQ(away.player().nick_name(), "bob");
  EXPECT_EQ(away.ms_left(), 30000);
  EXPECT_FALSE(a.has(K::kPlayerLeft));

  // Someone who knows the room's name and the nickname: the room is full,
  // and no token, a forged one or another seat's is refused.
  WireClient& thief = rig.connect("bob");
  thief.joinRoom("match");
  thief.joinRandom();
  // As long as a real token, so its length alone does not give it away.
  const std::string forged(64, 'a');
  thief.rejoin("match", "");
  thief.rejoin("match", forged);
  // The real token with its last character changed: a comparison that stopped early would let it
  // in.
  thief.rejoin("match", token.substr(0, 63) + (token.back() == '0' ? "1" : "0"));
  // The right token with the wrong room. It is refused and not spent by the try: the rejoin
  // further down still succeeds with it.
  thief.rejoin("elsewhere", token);
  ASSERT_TRUE(rig.pumpUntil([&] { return thief.inbox.size() >= 6; }));
  std::vector<std::pair<int, int>> refusals;
  for (const auto& m : thief.inbox) refusals.emplace_back(m.refused().request(), m.refused().code());
  EXPECT_EQ(refusals, (std::vector<std::pair<int, int>>{{wire::REQUEST_JOIN_ROOM, server::kRoomFull},
                                                        {wire::REQUEST_JOIN_RANDOM, server::kNoOpenRoom},
                                                        {wire::REQUEST_REJOIN, server::kSeatNotKept},
                                                        {wire::REQUEST_REJOIN, server::kSeatNotKept},
                                                        {wire::REQUEST_REJOIN, server::kSeatNotKept},
                                                        {wire::REQUEST_REJOIN, server::kSeatNotKept}}));
  EXPECT_EQ(thief.inbox.back().refused().message(),
            "No seat is kept for you in room \"elsewhere\": the match is over or the token is not its own");
  EXPECT_FALSE(a.has(K::kPlayerBack));

  // The device that left comes back with its token, to its own actor and
  // side, and hears the whole match so far.
  WireClient& back = rig.connect("bob");
  back.rejoin("match", token);
  ASSERT_TRUE(rig.pumpUntil([&] { return back.has(K::kLevelLoad) && a.has(K::kPlayerBack); }));
  const auto joined = back.take(K::kJoined)->joined();
  EXPECT_TRUE(joined.rejoined());
  EXPECT_EQ(joined.local_actor(), 2);
  EXPECT_EQ(joined.master_actor(), 1);
  EXPECT_EQ(joined.players_size(), 2);
  // The seat gets a new token with the return, so a token works once.
  EXPECT_NE(joined.seat_token(), token);
  const auto& r = joined.record();
  EXPECT_EQ(std::vector<int>(r.values().begin(), r.values().end()), (std::vector<int>{4, 6}));
  // Side 2 threw the 6 before it dropped, so side 1 is next, but nobody has reported that move
  // yet: the turn is being handed over with 0 reports.
  EXPECT_EQ(r.side_to_move(), 1);
  EXPECT_EQ(r.first_side(), 1);
  EXPECT_EQ(std::vector<int>(r.characters().begin(), r.characters().end()), (std::vector<int>{3, 5}));
  EXPECT_EQ(std::vector<std::string>(r.names().begin(), r.names().end()), (std::vector<std::string>{"ann", "bob"}));
  EXPECT_TRUE(r.handing_over());
  EXPECT_EQ(r.reports(), 0);
  EXPECT_FALSE(r.reported_by_you());
  EXPECT_EQ(back.take(K::kLevelLoad)->level_load().build_index(), 2);
  EXPECT_EQ(a.take(K::kPlayerBack)->player_back().player().nick_name(), "bob");

  // Calls reach the returned player again, and its own count as side 2's.
  a.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "1");
  back.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "1");
  // Three calls at least: both reports and the clock they start. If the report from the new
  // connection were not counted as side 2's, no clock call would come.
  ASSERT_TRUE(rig.pumpUntil([&] { return back.calls().size() >= 3 && heardClockCalls(a).size() == 1; }));
  EXPECT_EQ(heardClockCalls(a).front(), std::make_pair(1, 30000));

  // The token that brought it back is spent.
  WireClient& replay = rig.connect("bob");
  replay.rejoin("match", token);
  ASSERT_TRUE(rig.pumpUntil([&] { return replay.has(K::kRefused); }));
  EXPECT_EQ(replay.take(K::kRefused)->refused().code(), server::kSeatNotKept);
}

TEST(KeptSeat, ASeatNotComeBackToInTimeIsADepartureAndTheClockNeverThrowsForIt) {
  auto settings = ServerRig::testSettings();
  // The turn is shorter than the seat's time, so the absent player's turn runs out while its seat
  // is still kept.
  settings.seatSeconds = 3;
  settings.turnSeconds = 1;
  ServerRig rig(settings);
  auto [a, b, token] = boardUnderWay(rig);
  // Both report the move: side 1's turn. Then side 1 throws and side 2's
  // turn begins; side 2 drops before it throws.
  a.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "1");
  b.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "1");
  ASSERT_TRUE(rig.pumpUntil([&] { return heardClockCalls(a).size() == 1; }));
  a.call(server::kThrowCall, wire::TARGET_ALL, 2);
  a.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "2");
  // Both reports, the clock of side 1's turn, the throw and a's report.
  ASSERT_TRUE(rig.pumpUntil([&] { return b.calls().size() == 5; }));
  b.call(server::kMoveDoneCall, wire::TARGET_ALL, 0, "2");
  ASSERT_TRUE(rig.pumpUntil([&] { return heardClockCalls(a).size() == 2; }));
  EXPECT_EQ(heardClockCalls(a).back(), std::make_pair(2, 1000));
  b.vanish();
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kPlayerAway); }, 8));
  // rig.now is moved by hand: 2 seconds is past the turn of 1 second and within the seat's 3. The
  // settling gives the server time to act on it, so that a throw by the clock would be heard.
  rig.now += 2;
  rig.settle(0.2);
  EXPECT_EQ(heardClockCalls(a).size(), 2u) << "the clock threw for an absent player";
  EXPECT_FALSE(a.has(K::kPlayerLeft));
  // 3.1 seconds in all, just over the seat's 3.
  rig.now += 1.1;
  ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kPlayerLeft); }));
  EXPECT_EQ(a.take(K::kPlayerLeft)->player_left().player().nick_name(), "bob");
  EXPECT_EQ(heardClockCalls(a).size(), 2u);
  WireClient& late = rig.connect("bob");
  late.rejoin("match", token);
  ASSERT_TRUE(rig.pumpUntil([&] { return late.has(K::kRefused); }));
  EXPECT_EQ(late.take(K::kRefused)->refused().code(), server::kSeatNotKept);
}

TEST(KeptSeat, ANewConnectionWithTheTokenTakesTheSeatFromTheOldOne) {
  ServerRig rig;
  auto [a, b, token] = boardUnderWay(rig);
  // The old link is not yet noticed dead (a network change).
  WireClient& fresh = rig.connect("bob");
  fresh.rejoin("match", token);
  ASSERT_TRUE(rig.pumpUntil([&] { return fresh.has(K::kJoined) && b.has(K::kNotice) && a.has(K::kPlayerBack); }));
  const auto notice = b.take(K::kNotice)->notice();
  EXPECT_EQ(notice.code(), server::kSeatTakenBack);
  EXPECT_TRUE(notice.disconnecting());
  EXPECT_EQ(fresh.take(K::kJoined)->joined().local_actor(), 2);
  // TARGET_OTHERS leaves out the sender, so hearing it shows that the new connection sits in the
  // seat.
  a.call("RPC_Hello", wire::TARGET_OTHERS, 1);
  ASSERT_TRUE(rig.pumpUntil([&] { return !fresh.calls().empty(); }));
  EXPECT_FALSE(a.has(K::kPlayerLeft));
}

TEST(KeptSeat, BeforeAMatchOrAfterItsEndADropIsADepartureAtOnce) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "after the end" : "before a level load");
    ServerRig rig;
    WireClient& a = rig.connect("ann");
    WireClient& b = rig.connect("bob");
    a.createRoom("match");
    ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kJoined); }));
    b.joinRoom("match");
    ASSERT_TRUE(rig.pumpUntil([&] { return b.has(K::kJoined) && a.has(K::kPlayerEntered); }));
    if (ended) {
      a.loadLevel(2);
      a.call(server::kEndCall, wire::TARGET_ALL, 0, "1");
      // The clock of the load and the end call. Once b has heard the end, the server has processed
      // it, so the drop comes after the match is over.
      ASSERT_TRUE(rig.pumpUntil([&] { return b.calls().size() >= 2; }));
    }
    b.vanish();
    ASSERT_TRUE(rig.pumpUntil([&] { return a.has(K::kPlayerLeft); }, 8));
    EXPECT_FALSE(a.has(K::kPlayerAway));
  }
}

TEST(KeptSeat, ARematchBeginsWithTheSideThatThrewSecond) {
  auto settings = ServerRig::testSettings();
  settings.turnSeconds = 5;
  ServerRig rig(settings);
  auto [a, b, token] = boardUnderWay(rig);
  a.call(server::kEndCall, wire::TARGET_ALL, 0, "1");
  // The same level again is a rematch, and side 2 begins since side 1 began before.
  a.loadLevel(2);
  ASSERT_TRUE(rig.pumpUntil([&] { return heardClockCalls(b).size() == 1; }));
  EXPECT_EQ(heardClockCalls(b).front(), std::make_pair(2, 5000));
  // Another load swaps back to side 1, without a throw or an end call in between.
  a.loadLevel(2);
  ASSERT_TRUE(rig.pumpUntil([&] { return heardClockCalls(b).size() == 2; }));
  EXPECT_EQ(heardClockCalls(b).back(), std::make_pair(1, 5000));
}

}  // namespace
}  // namespace s3d::testing
