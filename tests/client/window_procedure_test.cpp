// The client's window as the host meets it: what each message does and answers, and how the
// queued slot requests and client messages reach the application.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "client_fixture.h"
#include "copy_data_record.h"
#include "host_messages.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Events = std::vector<std::string>;
using platform::LParam;
using platform::MessageId;
using platform::MessageResult;
using platform::WParam;

LParam textParameter(const char* text) { return reinterpret_cast<LParam>(text); }

class WindowProcedureTest : public ClientTest {
 protected:
  void connectClient() {
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    log.clear();
    debugLines.clear();
  }
  MessageResult send(MessageId id, WParam wParam = 0, LParam lParam = 0) {
    return platform::sendMessage(ccInfodriverInspector::window(client), id, wParam, lParam);
  }

  host::HostEmulator host{{12}};
  InspectableClient client{&callback, "ccInfodriver"};
};

TEST_F(WindowProcedureTest, AnswersEachHostMessageAsTheTableSays) {
  connectClient();
  const auto line = "NS 12 7 'hello world' 3 h1 r1";
  struct Case {
    const char* name;
    cc::driverState driver;
    MessageId id;
    WParam wParam;
    LParam lParam;
    MessageResult result;
    Events events;  // after the posted drains have run
    cc::redundancyState redundancy;
  };
  const auto ok = cc::driverState::ok;
  const auto fail = cc::driverState::fail;
  const auto rx = cc::redundancyState::rx;
  const auto tx = cc::redundancyState::tx;
  const auto unknown = cc::redundancyState::unknown;
  // An answer that no send waits for: stored, never delivered.
  char answerBlock[textBlockSize] = "stray answer";
  platform::CopyDataRecord answer{copyDataWord(IDRV_COPYDATA_REPLY, 5), textBlockSize, answerBlock};
  const auto answerRecord = reinterpret_cast<LParam>(&answer);
  for (const auto& c : {
           Case{"copy-data", ok, platform::message::copyData, 0, answerRecord, 1, {}, unknown},
           Case{"driver fail query, ok", ok, IDRV_QUERY_DRIVER_FAIL, 0, 0, 0, {}, unknown},
           Case{"driver fail query, failed", fail, IDRV_QUERY_DRIVER_FAIL, 0, 0, 1, {}, unknown},
           Case{"driver ok query, ok", ok, IDRV_QUERY_DRIVER_OK, 0, 0, 1, {}, unknown},
           Case{"driver ok query, failed", fail, IDRV_QUERY_DRIVER_OK, 0, 0, 0, {}, unknown},
           Case{"tx request, ok", ok, IDRV_REQUEST_TX, 0, 0, 1, {"onRedundancyState 12 2"}, tx},
           Case{"tx request, failed", fail, IDRV_REQUEST_TX, 0, 0, 0, {}, unknown},
           Case{"rx", ok, IDRV_SET_RX, 0, 0, 0, {"onRedundancyState 12 1"}, rx},
           Case{"rx with the driver failed",
                fail,
                IDRV_SET_RX,
                0,
                0,
                0,
                {"onRedundancyState 12 1"},
                rx},
           Case{"disconnect notice",
                ok,
                IDRV_HOST_DISCONNECT,
                0,
                0,
                0,
                {"onDisconnected 12"},
                unknown},
           Case{"slot request",
                ok,
                IDRV_SLOT_REQUEST,
                5,
                textParameter("on air"),
                1,
                {"onSlotRequest 12 5 on air"},
                unknown},
           Case{"slot request beyond any limit",
                ok,
                IDRV_SLOT_REQUEST,
                0xFFFF,
                textParameter("x"),
                1,
                {"onSlotRequest 12 65535 x"},
                unknown},
           Case{"slot request for slot 0, no text",
                ok,
                IDRV_SLOT_REQUEST,
                0,
                0,
                1,
                {"onSlotRequest 12 0 "},
                unknown},
           Case{"client message",
                ok,
                IDRV_CLIENT_MESSAGE_IN,
                99,
                textParameter(line),
                1,
                {"onClientMessage 3 12 hello world h1 r1"},
                unknown},
           Case{"client message, no text", ok, IDRV_CLIENT_MESSAGE_IN, 0, 0, 1, {}, unknown},
           Case{"drain with nothing queued", ok, IDRV_DRAIN_POSTS, 0, 0, 0, {}, unknown},
           Case{"a message of no meaning", ok, platform::message::user + 77, 1, 2, 0, {}, unknown},
       }) {
    SCOPED_TRACE(c.name);
    ccInfodriverInspector::setDriverState(client, c.driver);
    // Every case starts from the unknown state that a new connection leaves.
    host.setAnswers({.redundancy = 0});
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    log.clear();
    debugLines.clear();
    EXPECT_EQ(send(c.id, c.wParam, c.lParam), c.result);
    dispatchPosted();
    EXPECT_EQ(log.events(), c.events);
    EXPECT_EQ(ccInfodriverInspector::redundancy(client), c.redundancy);
    EXPECT_EQ(debugLines.events(), Events{});
  }
  ccInfodriverInspector::setDriverState(client, cc::driverState::ok);
}

TEST_F(WindowProcedureTest, TheDisconnectNoticeLeavesTheConnectionStanding) {
  connectClient();
  EXPECT_EQ(send(IDRV_HOST_DISCONNECT), 0);
  EXPECT_EQ(log.events(), Events{"onDisconnected 12"});
  EXPECT_TRUE(client.isConnected());
}

// The host moves its window within its own process; before there is a host, no window of any
// process is one (a stranger's across processes: tests/client/win32).
TEST_F(WindowProcedureTest, TheHostMovesItsWindowWithinItsProcess) {
  host::HostEmulator moved({13});
  const auto refusal = [](const host::HostEmulator& named) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "ccInfodriver: Refused IDRV_SET_HOST_WINDOW naming window 0x%x, not of the "
                  "host's process\n",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(named.window())));
    return Events{line};
  };
  EXPECT_EQ(send(IDRV_SET_HOST_WINDOW, reinterpret_cast<WParam>(host.window())), 0);
  EXPECT_FALSE(client.isConnected());
  EXPECT_EQ(debugLines.events(), refusal(host));

  connectClient();
  EXPECT_EQ(send(IDRV_SET_HOST_WINDOW, reinterpret_cast<WParam>(moved.window())), 0);
  EXPECT_EQ(debugLines.events(), Events{});
  EXPECT_EQ(ccInfodriverInspector::hostWindow(client), moved.window());
  // A connect first leaves the window the host moved to.
  log.follow(moved, "moved");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  ASSERT_GE(log.events().size(), 2u);
  EXPECT_EQ(log.events()[0], received("moved", IDRV_UNREGISTER, 0, 12));
  EXPECT_EQ(log.events()[1], "onDisconnected 12");

  // A window that no longer exists belongs to no process.
  debugLines.clear();
  platform::WindowHandle gone = nullptr;
  {
    host::HostEmulator vanishing({14});
    gone = vanishing.window();
  }
  EXPECT_EQ(send(IDRV_SET_HOST_WINDOW, reinterpret_cast<WParam>(gone)), 0);
  EXPECT_EQ(ccInfodriverInspector::hostWindow(client), host.window());
  EXPECT_EQ(debugLines.events().size(), 1u);
}

TEST_F(WindowProcedureTest, OneDrainDeliversEverythingQueuedBeforeIt) {
  connectClient();
  for (const auto& [index, value] : {std::pair{1, "one"}, {2, "two"}, {3, "three"}}) {
    EXPECT_EQ(send(IDRV_SLOT_REQUEST, index, textParameter(value)), 1);
  }
  EXPECT_EQ(log.events(), Events{}) << "nothing is delivered before the thread dispatches";
  platform::Message message;
  ASSERT_TRUE(platform::peekMessage(message, true));
  EXPECT_EQ(message.id, IDRV_DRAIN_POSTS);
  platform::dispatchMessage(message);
  EXPECT_EQ(log.events(), (Events{"onSlotRequest 12 1 one", "onSlotRequest 12 2 two",
                                  "onSlotRequest 12 3 three"}));
  EXPECT_EQ(ccInfodriverInspector::rxCount(client), 3u);
  // The other two drains find nothing.
  dispatchPosted();
  EXPECT_EQ(log.events().size(), 3u);
  EXPECT_EQ(ccInfodriverInspector::rxCount(client), 3u);
}

TEST_F(WindowProcedureTest, RefusedClientMessageLinesAreNotCounted) {
  connectClient();
  for (const char* line : {"NS 13 7 'other device' 3 h r", "NS 12 8 'other workstation' 3 h r",
                           "NS 12 7 'six tokens' 3 h", "NS 12 7 'good' 3 h r"}) {
    EXPECT_EQ(send(IDRV_CLIENT_MESSAGE_IN, 0, textParameter(line)), 1);
  }
  dispatchPosted();
  EXPECT_EQ(log.events(), Events{"onClientMessage 3 12 good h r"});
  EXPECT_EQ(ccInfodriverInspector::rxCount(client), 1u);
  EXPECT_EQ(debugLines.events(), Events{}) << "differing numbers and too few tokens are silent";
}

// A receiver that runs a test's own code for each slot request, on top of the record.
class ReactingCallback : public RecordingCallback {
 public:
  using RecordingCallback::RecordingCallback;
  std::function<void(int index)> react;
  void onSlotRequest(int device, int index, const std::string& value) override {
    RecordingCallback::onSlotRequest(device, index, value);
    if (react) react(index);
  }
};

TEST_F(WindowProcedureTest, CallbacksMaySendAndReceiveWhileTheDrainRuns) {
  ReactingCallback reacting{log};
  ccInfodriverInspector::setCallback(client, &reacting);
  connectClient();
  log.follow(host, "host");
  reacting.react = [&](int index) {
    if (index == 1) {
      // A client message out, and two more requests in, from inside the first callback.
      client.clientMessage(3, 12, "busy", "h", "r");
      send(IDRV_SLOT_REQUEST, 4, textParameter("four"));
      host.sendByCopyData(ccInfodriverInspector::window(client), IDRV_SLOT_REQUEST, 5, "five");
    }
    if (index == 2) dispatchPosted();  // a nested drain takes over the rest
  };
  for (const auto& [index, value] : {std::pair{1, "one"}, {2, "two"}, {3, "three"}}) {
    send(IDRV_SLOT_REQUEST, index, textParameter(value));
  }
  dispatchPosted();
  const std::string outLine = "NS 12 7 'busy' 3 h r";
  Events expected{"onSlotRequest 12 1 one"};
  expected.push_back("host " + host::describe({host::Direction::received, IDRV_CLIENT_MESSAGE_OUT,
                                               0, 0, outLine}));
  expected.push_back("host " +
                     host::describe({host::Direction::sent, IDRV_COPYDATA_REPLY, 1, 0, outLine}));
  expected.push_back("host " +
                     host::describe({host::Direction::sent, IDRV_SLOT_REQUEST, 5, 0, "five"}));
  expected.push_back(
      "host " + host::describe({host::Direction::received, IDRV_COPYDATA_REPLY, 1, 0, "five"}));
  for (const char* delivered : {"onSlotRequest 12 2 two", "onSlotRequest 12 3 three",
                                "onSlotRequest 12 4 four", "onSlotRequest 12 5 five"}) {
    expected.push_back(delivered);
  }
  EXPECT_EQ(log.events(), expected);
  EXPECT_EQ(ccInfodriverInspector::rxCount(client), 5u);
  EXPECT_EQ(ccInfodriverInspector::txCount(client), 1u);
  ccInfodriverInspector::setCallback(client, &callback);
}

TEST_F(WindowProcedureTest, TheCallbackIsReadAgainForEveryPost) {
  ReactingCallback reacting{log};
  ccInfodriverInspector::setCallback(client, &reacting);
  connectClient();
  reacting.react = [&](int) { ccInfodriverInspector::setCallback(client, nullptr); };
  for (int index = 1; index <= 3; ++index) send(IDRV_SLOT_REQUEST, index, textParameter("v"));
  dispatchPosted();
  EXPECT_EQ(log.events(), Events{"onSlotRequest 12 1 v"});
  EXPECT_EQ(ccInfodriverInspector::rxCount(client), 1u) << "dropped posts are not counted";
  EXPECT_TRUE(ccInfodriverInspector::nothingQueued(client));
  ccInfodriverInspector::setCallback(client, &callback);
}

TEST_F(WindowProcedureTest, DestructionDiscardsWhatIsStillQueued) {
  auto doomed = std::make_unique<InspectableClient>(&callback, "ccInfodriver");
  ASSERT_FALSE(doomed->connect(12, cc::ipcType::wm, 0));
  log.clear();
  platform::sendMessage(ccInfodriverInspector::window(*doomed), IDRV_SLOT_REQUEST, 1,
                        textParameter("never"));
  doomed.reset();
  dispatchPosted();
  EXPECT_EQ(log.events(), Events{});
}

}  // namespace
}  // namespace client::testing
