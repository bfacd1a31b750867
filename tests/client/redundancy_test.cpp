#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "connection_fixture.h"
#include "host_messages.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Events = std::vector<std::string>;

std::string state(cc::redundancyState value) {
  return "onRedundancyState 12 " + std::to_string(static_cast<int>(value));
}

// A client of device 12 connected to a host on this thread that starts it as rx; the log holds
// what the host receives and the callbacks, in order, from after the connection.
class RedundancyTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    log.follow(host, "host");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    ASSERT_EQ(client.redundancyState(), cc::redundancyState::rx);
    log.clear();
  }

  host::HostEmulator host{{12}, host::Answers{.redundancy = 1}};
  InspectableClient client{&callback, "ccInfodriver"};
};

using cc::driverState;
using cc::redundancyState;
const auto unknownState = static_cast<redundancyState>(7);
const auto unknownDriverState = static_cast<driverState>(5);

// The application's rows of the state table; a callback is made on every listed transition, also
// when the state stays what it was.
TEST_F(RedundancyTest, TheApplicationsTransitionsTellTheHostAndReport) {
  struct Case {
    const char* name;
    redundancyState before;
    std::function<void(ccInfodriver&)> trigger;
    redundancyState after;
    platform::WParam code;  // 0: nothing sent
  };
  using C = ccInfodriver;
  const Case cases[] = {
      {"tx", redundancyState::rx, [](C& c) { c.setRedundancyState(redundancyState::tx, false); },
       redundancyState::tx, 2},
      {"tx forced", redundancyState::rx,
       [](C& c) { c.setRedundancyState(redundancyState::tx, true); }, redundancyState::tx, 3},
      {"tx forced while tx", redundancyState::tx,
       [](C& c) { c.setRedundancyState(redundancyState::tx, true); }, redundancyState::tx, 3},
      {"rx", redundancyState::tx, [](C& c) { c.setRedundancyState(redundancyState::rx, false); },
       redundancyState::rx, 1},
      {"rx forced", redundancyState::tx,
       [](C& c) { c.setRedundancyState(redundancyState::rx, true); }, redundancyState::rx, 1},
      {"rx while rx", redundancyState::rx,
       [](C& c) { c.setRedundancyState(redundancyState::rx, false); }, redundancyState::rx, 1},
      {"unknown", redundancyState::tx,
       [](C& c) { c.setRedundancyState(redundancyState::unknown, true); }, redundancyState::tx, 0},
      {"no such state", redundancyState::rx, [](C& c) { c.setRedundancyState(unknownState, true); },
       redundancyState::rx, 0},
      {"driver ok now", redundancyState::rx,
       [](C& c) { c.setDriverState(driverState::ok, true, false); }, redundancyState::tx, 2},
      {"driver ok now forced", redundancyState::rx,
       [](C& c) { c.setDriverState(driverState::ok, true, true); }, redundancyState::tx, 3},
      {"driver fail now", redundancyState::tx,
       [](C& c) { c.setDriverState(driverState::fail, true, false); }, redundancyState::rx, 1},
      {"driver fail now forced", redundancyState::tx,
       [](C& c) { c.setDriverState(driverState::fail, true, true); }, redundancyState::rx, 1},
      {"driver ok later", redundancyState::rx,
       [](C& c) { c.setDriverState(driverState::ok, false, true); }, redundancyState::rx, 0},
      {"driver fail later", redundancyState::tx,
       [](C& c) { c.setDriverState(driverState::fail, false, false); }, redundancyState::tx, 0},
      {"no such driver state now", redundancyState::rx,
       [](C& c) { c.setDriverState(unknownDriverState, true, true); }, redundancyState::rx, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client.setRedundancyState(c.before, false);
    log.clear();
    c.trigger(client);
    EXPECT_EQ(client.redundancyState(), c.after);
    const Events expected =
        c.code ? Events{received("host", IDRV_SET_REDUNDANCY, c.code), state(c.after)} : Events{};
    EXPECT_EQ(log.events(), expected);
  }
}

// The host's rows: a tx request is obeyed only while the driver is ok, a move to rx always.
TEST_F(RedundancyTest, TheHostsRequestsFollowTheDriverState) {
  const auto clientWindow = host.registration(12)->clientWindow;
  struct Case {
    const char* name;
    driverState driver;
    redundancyState before;
    platform::MessageId request;
    platform::MessageResult answer;
    redundancyState after;
    bool reported;
  };
  for (const auto& c : {
           Case{"tx while ok", driverState::ok, redundancyState::rx, IDRV_REQUEST_TX, 1,
                redundancyState::tx, true},
           Case{"tx while already tx", driverState::ok, redundancyState::tx, IDRV_REQUEST_TX, 1,
                redundancyState::tx, true},
           Case{"tx while failed", driverState::fail, redundancyState::rx, IDRV_REQUEST_TX, 0,
                redundancyState::rx, false},
           Case{"tx with no such driver state", unknownDriverState, redundancyState::rx,
                IDRV_REQUEST_TX, 0, redundancyState::rx, false},
           Case{"rx while ok", driverState::ok, redundancyState::tx, IDRV_SET_RX, 0,
                redundancyState::rx, true},
           Case{"rx while failed", driverState::fail, redundancyState::tx, IDRV_SET_RX, 0,
                redundancyState::rx, true},
       }) {
    SCOPED_TRACE(c.name);
    client.setRedundancyState(c.before, false);
    client.setDriverState(c.driver, false, false);
    log.clear();
    EXPECT_EQ(host.sendToClient(clientWindow, c.request, 0, 0), c.answer);
    EXPECT_EQ(client.redundancyState(), c.after);
    Events expected{sent("host", c.request)};
    if (c.reported) expected.push_back(state(c.after));
    EXPECT_EQ(log.events(), expected);
  }
}

// Only the application changes the driver state, and a new connection keeps it.
TEST_F(RedundancyTest, TheHealthQueriesAnswerFromTheDriverStateAcrossReconnections) {
  struct Case {
    driverState driver;
    platform::MessageResult ok;
    platform::MessageResult failed;
  };
  for (const auto& [driver, ok, failed] :
       {Case{driverState::fail, 0, 1}, Case{driverState::ok, 1, 0},
        Case{unknownDriverState, 0, 1}}) {
    SCOPED_TRACE(static_cast<int>(driver));
    client.setDriverState(driver, false, false);
    ASSERT_FALSE(client.disconnect());
    ASSERT_FALSE(client.connect(12, cc::ipcType::vek, 0));
    const auto clientWindow = host.registration(12)->clientWindow;
    EXPECT_EQ(host.sendToClient(clientWindow, IDRV_QUERY_DRIVER_OK, 0, 0), ok);
    EXPECT_EQ(host.sendToClient(clientWindow, IDRV_QUERY_DRIVER_FAIL, 0, 0), failed);
  }
}

TEST_F(RedundancyTest, DisconnectingForgetsTheStateSilently) {
  client.setRedundancyState(redundancyState::tx, false);
  log.clear();
  EXPECT_FALSE(client.disconnect());
  EXPECT_EQ(client.redundancyState(), redundancyState::unknown);
  EXPECT_EQ(log.events(), (Events{received("host", IDRV_UNREGISTER, 0, 12), "onDisconnected 12"}));
}

// With no host window the requests go nowhere, but the state and its callback follow them.
TEST_F(ConnectionTest, WithoutAHostTheStateStillFollowsTheApplication) {
  InspectableClient client(&callback, "ccInfodriver");
  client.setRedundancyState(redundancyState::tx, true);
  EXPECT_EQ(client.redundancyState(), redundancyState::tx);
  client.setDriverState(driverState::fail, true, false);
  EXPECT_EQ(client.redundancyState(), redundancyState::rx);
  EXPECT_EQ(client.setRedundancyMaster(5), 0);
  client.sendBufferedRevertives();
  EXPECT_EQ(log.events(), (Events{"onRedundancyState 0 2", "onRedundancyState 0 1"}));
}

TEST_F(RedundancyTest, TheMasterRequestPacksBothDevicesIntoLParam) {
  host.setAnswers({.redundancyMaster = 77});
  const auto hostWindow = reinterpret_cast<platform::WParam>(host.window());
  for (const int master : {5, 65541}) {
    SCOPED_TRACE(master);
    log.clear();
    EXPECT_EQ(client.setRedundancyMaster(master), 77);
    EXPECT_EQ(log.events(),
              Events{received("host", IDRV_SET_REDUNDANCY_MASTER, hostWindow, (5 << 16) | 12)});
  }
  EXPECT_EQ(client.redundancyState(), redundancyState::rx) << "no field changes";
}

TEST_F(RedundancyTest, BufferedRevertivesAreAskedForWhateverTheStyle) {
  ASSERT_FALSE(client.connect(12, cc::ipcType::none, 0));
  log.clear();
  client.sendBufferedRevertives();
  EXPECT_EQ(log.events(), Events{received("host", IDRV_SEND_BUFFERED_REVERTIVES)});
}

// The queries ask the host each time and leave the limits the checks use as connect set them.
TEST_F(RedundancyTest, TheLimitQueriesAskTheHostAndFallBackToTheDefaults) {
  struct Case {
    host::Answers answers;
    unsigned devices, indexes, sources, databases;
  };
  for (const auto& [answers, devices, indexes, sources, databases] :
       {Case{{.maxDevices = 100, .maxIndexes = 4096, .maxSources = 30, .maxDatabases = 2},
             100,
             4096,
             30,
             2},
        Case{{}, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 10},
        Case{{.maxDevices = -1, .maxIndexes = -2}, 0xFFFFFFFF, 0xFFFFFFFE, 0x7FFFFFFF, 10}}) {
    host.setAnswers(answers);
    log.clear();
    EXPECT_EQ(client.maxDevices(), devices);
    EXPECT_EQ(client.maxIndexes(), indexes);
    EXPECT_EQ(client.maxSources(), sources);
    EXPECT_EQ(client.maxDatabases(), databases);
    EXPECT_EQ(
        log.events(),
        (Events{received("host", IDRV_GET_MAX_DEVICES), received("host", IDRV_GET_MAX_INDEXES),
                received("host", IDRV_GET_MAX_SOURCES), received("host", IDRV_GET_MAX_DATABASES)}));
    EXPECT_EQ(client.deviceLimit, 0x7FFFFFFFu);
    EXPECT_EQ(client.databaseLimit, 10u);
  }
}

TEST_F(ConnectionTest, WithNoHostWindowTheLimitQueriesGiveTheDefaults) {
  InspectableClient client(&callback, "ccInfodriver");
  EXPECT_EQ(client.maxDatabases(), 10u);
  EXPECT_EQ(client.maxDevices(), 0x7FFFFFFFu);
  EXPECT_EQ(client.maxIndexes(), 0x7FFFFFFFu);
  EXPECT_EQ(client.maxSources(), 0x7FFFFFFFu);
}

// The first call after construction or a reset reports a change even with both counts at 0.
TEST_F(ConnectionTest, TheCountersReportWhatChangedSinceTheLastCall) {
  InspectableClient client(&callback, "ccInfodriver");
  unsigned tx = 99, rx = 99;
  EXPECT_TRUE(client.counters(&tx, &rx));
  EXPECT_EQ(tx, 0u);
  EXPECT_EQ(rx, 0u);
  EXPECT_FALSE(client.counters(&tx, &rx));
  EXPECT_TRUE(client.setSlot(1, "counted", false)) << "no host took it, yet it counts";
  EXPECT_TRUE(client.counters(&tx, &rx));
  EXPECT_EQ(tx, 1u);
  EXPECT_EQ(rx, 0u);
  EXPECT_FALSE(client.counters(&tx, &rx));
  EXPECT_EQ(tx, 1u);

  client.resetCounters();
  tx = rx = 99;
  EXPECT_TRUE(client.counters(&tx, &rx));
  EXPECT_EQ(tx, 0u);
  EXPECT_EQ(rx, 0u);
  EXPECT_FALSE(client.counters(&tx, &rx));
}

}  // namespace
}  // namespace client::testing
