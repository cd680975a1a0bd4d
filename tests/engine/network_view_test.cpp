// Remote calls arriving through a network view: dispatch by name, argument
// checks, and refusals that are logged rather than crashing.
#include "engine/log/LogCapture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Script.h"
#include "platform/net/Network.h"
#include "platform/net/NetworkView.h"
#include "support/EngineTest.h"

namespace s3d {
namespace {

using testing::EngineTest;

class Receiver : public Script {
 public:
  explicit Receiver(GameObject& owner) : Script(owner) {
    registerRemote("RPC_Value", &Receiver::RPC_Value);
    registerRemote("RPC_Pair", &Receiver::RPC_Pair);
  }
  void RPC_Value(std::int32_t v) { last = v; }
  void RPC_Pair(std::string who, bool flag) {
    name = std::move(who);
    flagged = flag;
  }
  std::int32_t last = 0;
  std::string name;
  bool flagged = false;
};

class NetworkViewTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject& o = createObject("die");
    o.addComponent<NetworkView>(7);
    receiver = &o.addComponent<Receiver>();
  }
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

struct BadCall {
  const char* method;
  Values arguments;
  const char* logged;
};

class NetworkViewRefusals : public NetworkViewTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(NetworkViewRefusals, AreLoggedAndChangeNothing) {
  log::LogCapture capture;
  EXPECT_FALSE(NetworkView::find(7)->deliver(GetParam().method, GetParam().arguments));
  EXPECT_EQ(receiver->last, 0);
  EXPECT_TRUE(capture.contains(GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetworkViewRefusals,
    ::testing::Values(BadCall{"RPC_Unknown", {}, "RPC_Unknown"},
                      BadCall{"RPC_Value", {makeValue("4")}, "do not fit"},
                      BadCall{"RPC_Value", {}, "do not fit"},
                      BadCall{"RPC_Value", {makeValue(1), makeValue(2)}, "do not fit"},
                      BadCall{"RPC_Pair", {makeValue(true), makeValue("x")}, "do not fit"}));

TEST_F(NetworkViewTest, AViewIsForgottenWithItsObject) {
  destroy(receiver->gameObject());
  run.frames(1);
  EXPECT_EQ(NetworkView::find(7), nullptr);
}

TEST_F(NetworkViewTest, OfflineTheServiceRefusesRequestsAndDropsCalls) {
  log::LogCapture capture;
  EXPECT_FALSE(Network::service().isConnected());
  EXPECT_FALSE(Network::service().joinRandomRoom());
  NetworkView::find(7)->RPC("RPC_Value", RpcTarget::All, 3);
  EXPECT_EQ(receiver->last, 0);
  EXPECT_TRUE(capture.contains("RPC_Value"));
}

}  // namespace
}  // namespace s3d
