// Remote calls arriving through a network view: dispatch by name, argument
// checks, and refusals that are logged rather than crashing.
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "support/EngineTest.h"

#include <vector>

namespace s3d {
namespace {

using testing::EngineTest;

// A NetworkView passes a call to the method that a script on the same object registered under the
// call's name, provided the arguments fit. The sender's actor number can be read only while the
// call runs, and Receiver stores what it sees so that the tests can check it afterwards. Most
// tests call deliver() directly, in place of a call arriving over a connection; the last one goes
// through the offline service.
class Receiver : public Script {
 public:
  explicit Receiver(GameObject& owner) : Script(owner) {
    registerRemote("RPC_Value", &Receiver::RPC_Value);
    registerRemote("RPC_Pair", &Receiver::RPC_Pair);
    registerRemote("RPC_Relay", &Receiver::RPC_Relay);
  }
  void RPC_Value(std::int32_t v) {
    last = v;
    senders.push_back(remoteSenderActor());
  }
  // Runs a second call from inside the first, as a relay would.
  void RPC_Relay(std::int32_t to) {
    senders.push_back(remoteSenderActor());
    // The number serves as both argument and sender, so RPC_Value adds it to senders between the
    // two entries made here: a relay from actor 1 with 9 records 1, 9, 1.
    callRemote("RPC_Value", {makeValue(to)}, to);
    senders.push_back(remoteSenderActor());
  }
  void RPC_Pair(std::string who, bool flag) {
    name = std::move(who);
    flagged = flag;
  }
  std::int32_t last = 0;
  std::vector<int> senders;
  std::string name;
  bool flagged = false;
};

class NetworkViewTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject& o = createObject("die");
    // The tests look the view up by this number, 7.
    o.addComponent<NetworkView>(7);
    receiver = &o.addComponent<Receiver>();
  }
  // The game object owns the script, so this pointer must not be used once the object's
  // destruction has taken effect.
  Receiver* receiver = nullptr;
};

TEST_F(NetworkViewTest, ACallReachesTheMethodOfThatNameWithItsArguments) {
  NetworkView* view = NetworkView::find(7);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->deliver("RPC_Value", {makeValue(4)}));
  EXPECT_EQ(receiver->last, 4);
  EXPECT_TRUE(view->deliver("RPC_Pair", {makeValue("Guest_5"), makeValue(true)}));
  EXPECT_EQ(receiver->name, "Guest_5");
  EXPECT_TRUE(receiver->flagged);
}

TEST_F(NetworkViewTest, AMethodReadsTheSenderOfTheCallItRunsIn) {
  NetworkView* view = NetworkView::find(7);
  EXPECT_EQ(receiver->remoteSenderActor(), 0) << "outside any call";
  EXPECT_TRUE(view->deliver("RPC_Value", {makeValue(4)}, 2));
  // With no sender given, the method reads 0, the same answer as outside a call.
  EXPECT_TRUE(view->deliver("RPC_Value", {makeValue(5)}));
  EXPECT_EQ(receiver->senders, (std::vector<int>{2, 0})) << "the old form carries no sender";
  EXPECT_EQ(receiver->remoteSenderActor(), 0);

  receiver->senders.clear();
  EXPECT_TRUE(view->deliver("RPC_Relay", {makeValue(9)}, 1));
  EXPECT_EQ(receiver->senders, (std::vector<int>{1, 9, 1})) << "an inner call's sender does not leak out";
  EXPECT_EQ(receiver->remoteSenderActor(), 0);
}

TEST_F(NetworkViewTest, ARefusedCallLeavesNoSenderBehind) {
  log::LogCapture capture;
  // A string does not fit the int32 parameter, so the call is refused and actor 3 must not remain
  // as the current sender.
  EXPECT_FALSE(NetworkView::find(7)->deliver("RPC_Value", {makeValue("x")}, 3));
  EXPECT_EQ(receiver->remoteSenderActor(), 0);
  EXPECT_TRUE(capture.contains("do not fit"));
  EXPECT_FALSE(NetworkView::find(7)->deliver("RPC_Nothing", {}, 3));
  EXPECT_TRUE(capture.contains("from actor 3"));
}

struct BadCall {
  const char* method;
  Values arguments;
  // Text that the log must contain after the refusal, not the whole line.
  const char* logged;
};

class NetworkViewRefusals : public NetworkViewTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(NetworkViewRefusals, AreLoggedAndChangeNothing) {
  log::LogCapture capture;
  EXPECT_FALSE(NetworkView::find(7)->deliver(GetParam().method, GetParam().arguments));
  // The fixture builds a new receiver for each row, so last is still 0 unless RPC_Value ran.
  EXPECT_EQ(receiver->last, 0);
  EXPECT_TRUE(capture.contains(GetParam().logged));
}

// The rows cover an unknown name, a wrong type, too few values, too many, and the right types in
// the wrong order. The text "4" is not converted to a number.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkViewRefusals,
    ::testing::Values(BadCall{"RPC_Unknown", {}, "RPC_Unknown"},
                      BadCall{"RPC_Value", {makeValue("4")}, "do not fit"},
                      BadCall{"RPC_Value", {}, "do not fit"},
                      BadCall{"RPC_Value", {makeValue(1), makeValue(2)}, "do not fit"},
                      BadCall{"RPC_Pair", {makeValue(true), makeValue("x")}, "do not fit"}));

TEST_F(NetworkViewTest, AViewIsForgottenWithItsObject) {
  destroy(receiver->gameObject());
  // Destruction takes effect at the end of a frame, so the view can be found until one has run.
  run.frames(1);
  EXPECT_EQ(NetworkView::find(7), nullptr);
}

TEST_F(NetworkViewTest, OfflineTheServiceRefusesRequestsAndDropsCalls) {
  log::LogCapture capture;
  EXPECT_FALSE(Network::service().isConnected());
  EXPECT_FALSE(Network::service().joinRandomRoom());
  // Even with All as the target, an offline call is not run locally: last stays 0 and the log
  // names the dropped method.
  NetworkView::find(7)->RPC("RPC_Value", RpcTarget::All, 3);
  EXPECT_EQ(receiver->last, 0);
  EXPECT_TRUE(capture.contains("RPC_Value"));
}

}  // namespace
}  // namespace s3d
