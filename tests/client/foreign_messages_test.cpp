// What reaches the client's window from outside its own doings: messages sent by another
// thread with any parameters, deliveries from a window that is not its host, and the window
// messages that would take the window from its client.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client_fixture.h"
#include "host_messages.h"
#include "host_thread.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Events = std::vector<std::string>;
using platform::LParam;
using platform::MessageId;
using platform::MessageResult;
using platform::WParam;

// Where no memory of this process is: a pointer that would crash whoever read it.
constexpr LParam nowhere = 0x10;

// Sends from a thread of its own while this one dispatches, as another thread or process does.
// A message posted afterwards wakes the dispatching thread at once.
MessageResult sendFromAnotherThread(platform::WindowHandle window, MessageId id, WParam wParam,
                                    LParam lParam) {
  std::atomic<bool> done{false};
  MessageResult result = -1;
  std::thread sender([&] {
    result = platform::sendMessage(window, id, wParam, lParam);
    done = true;
    platform::postMessage(window, platform::message::user + 0x77, 0, 0);
  });
  platform::pumpMessagesUntil([&] { return done.load(); }, std::chrono::seconds(10));
  sender.join();
  return result;
}

std::string refusedFromOutside(const char* name) {
  return std::string("ccInfodriver: Refused ") + name + " sent from another thread or process\n";
}

class ForeignMessagesTest : public ClientTest {
 protected:
  platform::WindowHandle window() const { return ccInfodriverInspector::window(client); }
  // The client still takes and delivers a slot request from its host.
  void expectStillDelivers(int index) {
    log.clear();
    EXPECT_EQ(platform::sendMessage(window(), IDRV_SLOT_REQUEST, index,
                                    reinterpret_cast<LParam>("still here")),
              1);
    dispatchPosted();
    EXPECT_EQ(log.events(), Events{"onSlotRequest 12 " + std::to_string(index) + " still here"});
  }

  host::HostEmulator host{{12}};
  InspectableClient client{&callback, "ccInfodriver"};
};

TEST_F(ForeignMessagesTest, ATextPointerFromAnotherThreadIsRefused) {
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  for (const auto id : {IDRV_SLOT_REQUEST, IDRV_CLIENT_MESSAGE_IN}) {
    SCOPED_TRACE(messageName(id));
    log.clear();
    debugLines.clear();
    EXPECT_EQ(sendFromAnotherThread(window(), id, 1, nowhere), 0);
    EXPECT_TRUE(ccInfodriverInspector::nothingQueued(client));
    EXPECT_EQ(debugLines.events(), Events{refusedFromOutside(messageName(id))});
    dispatchPosted();
    EXPECT_EQ(log.events(), Events{});
  }
  expectStillDelivers(2);
}

// A posted message is dispatched on the window's own thread, where no send is running, and its
// pointer may point at anything by then: refused whoever posted it, also a pointer at a text of
// this very process that would otherwise become a request.
TEST_F(ForeignMessagesTest, APostedTextPointerIsRefusedWhoeverPostedIt) {
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  static const char line[] = "NS 12 7 'posted' 3 h r";
  struct Case {
    const char* poster;
    MessageId id;
    LParam lParam;
  };
  for (const auto& [poster, id, lParam] : {
           Case{"this thread", IDRV_SLOT_REQUEST, reinterpret_cast<LParam>(line)},
           Case{"this thread", IDRV_CLIENT_MESSAGE_IN, reinterpret_cast<LParam>(line)},
           Case{"this thread", IDRV_SLOT_REQUEST, nowhere},
           Case{"another thread", IDRV_SLOT_REQUEST, reinterpret_cast<LParam>(line)},
           Case{"another thread", IDRV_CLIENT_MESSAGE_IN, nowhere},
       }) {
    SCOPED_TRACE(std::string(poster) + " posts " + messageName(id));
    log.clear();
    debugLines.clear();
    const auto target = window();
    if (std::string(poster) == "this thread") {
      EXPECT_TRUE(platform::postMessage(target, id, 1, lParam));
    } else {
      // Structured bindings cannot be captured before C++20 in every compiler we build with.
      std::thread([target, id = id, lParam = lParam] {
        EXPECT_TRUE(platform::postMessage(target, id, 1, lParam));
      }).join();
    }
    dispatchPosted();
    EXPECT_TRUE(ccInfodriverInspector::nothingQueued(client));
    EXPECT_EQ(debugLines.events(), Events{std::string("ccInfodriver: Refused ") + messageName(id) +
                                          " posted to the window\n"});
    EXPECT_EQ(log.events(), Events{});
  }
  expectStillDelivers(3);
}

// While the client waits for the interface library to fetch a delivery, another thread sends a
// slot request with a pointer of its own: the delivery's mark is not its to take, and the
// delivery itself still arrives.
TEST_F(ForeignMessagesTest, AMessageSentWhileADeliveryIsFetchedCannotTakeItsMark) {
  host::HostThread hostThread({15});
  ASSERT_FALSE(client.connect(15, cc::ipcType::vek, 0));
  log.clear();
  debugLines.clear();
  const auto clientWindow = window();
  static const char forgedText[] = "forged";
  MessageResult forged = -1, delivered = 0;
  hostThread.run([&](host::HostEmulator& emulator) {
    emulator.whileDeliveryIsFetched([&] {
      std::thread([&] {
        forged = platform::sendMessage(clientWindow, IDRV_SLOT_REQUEST, 9,
                                       reinterpret_cast<LParam>(forgedText));
      }).join();
    });
    delivered = emulator.sendThroughInterface(clientWindow, IDRV_SLOT_REQUEST, 3, "delivered");
    emulator.whileDeliveryIsFetched({});
  });
  EXPECT_EQ(forged, 0);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(debugLines.events(), Events{refusedFromOutside("IDRV_SLOT_REQUEST")});
  dispatchPosted();
  EXPECT_EQ(log.events(), Events{"onSlotRequest 15 3 delivered"});
}

// The host on its own thread sends the same messages wrapped, in both forms of copy-data and
// through the interface library: the texts of the unwrap are the client's own and taken; a
// value-form slot request carries a number where the text pointer belongs and is refused.
TEST_F(ForeignMessagesTest, TheHostsOwnUnwrappedMessagesAreTaken) {
  host::HostThread hostThread({15});
  ASSERT_FALSE(client.connect(15, cc::ipcType::vek, 0));
  log.clear();
  debugLines.clear();
  const auto clientWindow = window();
  std::optional<host::CopyDataAnswer> text, value;
  MessageResult delivered = 0;
  hostThread.run([&](host::HostEmulator& emulator) {
    text = emulator.sendByCopyData(clientWindow, IDRV_SLOT_REQUEST, 3, "by copy-data");
    value = emulator.sendValueByCopyData(clientWindow, IDRV_SLOT_REQUEST, 4, 0x10);
    delivered = emulator.sendThroughInterface(clientWindow, IDRV_CLIENT_MESSAGE_IN, 0,
                                              "NS 15 7 'by the library' 3 h r");
  });
  EXPECT_EQ(text, (host::CopyDataAnswer{1, "by copy-data"}));
  EXPECT_EQ(value, (host::CopyDataAnswer{0, ""}));
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(debugLines.events(),
            Events{"ccInfodriver: Refused IDRV_SLOT_REQUEST in the value form of copy-data\n"});
  dispatchPosted();
  EXPECT_EQ(log.events(),
            (Events{"onSlotRequest 15 3 by copy-data", "onClientMessage 3 15 by the library h r"}));
}

// The mark of an unwrap belongs to the one message it hands on: a forged text that arrives while
// that message's handler (here the callback of a tx request) dispatches is still refused.
TEST_F(ForeignMessagesTest, AnUnwrapLendsItsMarkToNoLaterMessage) {
  class Dispatching : public RecordingCallback {
   public:
    using RecordingCallback::RecordingCallback;
    std::function<void()> react;
    void onRedundancyState(int device, cc::redundancyState state) override {
      RecordingCallback::onRedundancyState(device, state);
      if (react) react();
    }
  } dispatching{log};
  ccInfodriverInspector::setCallback(client, &dispatching);
  host::HostThread hostThread({15});
  ASSERT_FALSE(client.connect(15, cc::ipcType::wm, 0));
  debugLines.clear();
  MessageResult forged = -1;
  dispatching.react = [&] {
    forged = sendFromAnotherThread(window(), IDRV_SLOT_REQUEST, 1, nowhere);
  };
  const auto clientWindow = window();
  std::optional<host::CopyDataAnswer> answer;
  hostThread.run([&](host::HostEmulator& emulator) {
    answer = emulator.sendByCopyData(clientWindow, IDRV_REQUEST_TX, 0, "");
  });
  ccInfodriverInspector::setCallback(client, &callback);
  EXPECT_EQ(answer, (host::CopyDataAnswer{1, ""}));
  EXPECT_EQ(forged, 0);
  EXPECT_EQ(debugLines.events(), Events{refusedFromOutside("IDRV_SLOT_REQUEST")});
  EXPECT_TRUE(ccInfodriverInspector::nothingQueued(client));
}

TEST_F(ForeignMessagesTest, ADeliveryIsFetchedOnlyFromTheConnectedHost) {
  host::HostEmulator stranger({13});
  const auto deliverFrom = [&](host::HostEmulator& from) {
    return from.sendThroughInterface(window(), IDRV_SLOT_REQUEST, 1, "fetched");
  };
  const auto refused = [](const host::HostEmulator& from) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "ccInfodriver: Refused IDRV_VEK_DELIVERY from window 0x%x, not the connected "
                  "host's\n",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(from.window())));
    return std::string(line);
  };
  EXPECT_EQ(deliverFrom(host), 0) << "before any connection";
  EXPECT_EQ(debugLines.events(), Events{refused(host)});
  ASSERT_FALSE(client.connect(12, cc::ipcType::vek, 0));
  debugLines.clear();
  log.clear();
  EXPECT_EQ(deliverFrom(stranger), 0);
  EXPECT_EQ(debugLines.events(), Events{refused(stranger)});
  EXPECT_TRUE(ccInfodriverInspector::nothingQueued(client));
  EXPECT_EQ(deliverFrom(host), 1);
  dispatchPosted();
  EXPECT_EQ(log.events(), Events{"onSlotRequest 12 1 fetched"});
}

TEST_F(ForeignMessagesTest, AForgedCreationNeitherReplacesTheObjectNorCrashes) {
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  const auto refusal =
      Events{"ccInfodriver: Refused WM_CREATE outside the window's own creation\n"};
  debugLines.clear();
  sendFromAnotherThread(window(), platform::message::create, 0, nowhere);
  EXPECT_EQ(debugLines.events(), refusal);
  debugLines.clear();
  platform::sendMessage(window(), platform::message::create, 0, nowhere);
  EXPECT_EQ(debugLines.events(), refusal);
  // The interface library hands on nothing but the host's own messages.
  debugLines.clear();
  ASSERT_FALSE(client.connect(12, cc::ipcType::vek, 0));
  EXPECT_EQ(host.sendThroughInterface(window(), platform::message::create, 0, "forged"), 0);
  EXPECT_EQ(debugLines.events(), Events{"ccInfodriver: Handle for Infodriver 12 is 0x" + [&] {
              char hex[16];
              std::snprintf(hex, sizeof hex, "%x",
                            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(host.window())));
              return std::string(hex);
            }()});
  expectStillDelivers(5);
}

TEST_F(ForeignMessagesTest, AForeignCloseIsAnsweredWithoutClosing) {
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  debugLines.clear();
  const auto refusal =
      Events{"ccInfodriver: Refused WM_CLOSE: the window closes with its client\n"};
  EXPECT_EQ(sendFromAnotherThread(window(), platform::message::close, 0, 0), 0);
  EXPECT_EQ(debugLines.events(), refusal);
  debugLines.clear();
  EXPECT_EQ(platform::sendMessage(window(), platform::message::close, 0, 0), 0);
  EXPECT_EQ(debugLines.events(), refusal);
  EXPECT_TRUE(platform::isWindow(window()));
  expectStillDelivers(6);
}

// Whatever came from outside, the client's destruction unregisters from the host and takes its
// window and class with it.
TEST_F(ForeignMessagesTest, AfterForeignMessagesTheClientIsDestroyedCleanly) {
  log.follow(host, "host");
  char className[256];
  platform::WindowHandle clientWindow = nullptr;
  {
    InspectableClient target(&callback, "ccInfodriver");
    ASSERT_FALSE(target.connect(12, cc::ipcType::wm, 0));
    clientWindow = ccInfodriverInspector::window(target);
    platform::windowClassName(clientWindow, className, sizeof className);
    sendFromAnotherThread(clientWindow, platform::message::create, 0, nowhere);
    sendFromAnotherThread(clientWindow, platform::message::close, 0, 0);
    sendFromAnotherThread(clientWindow, IDRV_SLOT_REQUEST, 1, nowhere);
    log.clear();
  }
  EXPECT_EQ(log.events(), Events{received("host", IDRV_UNREGISTER, 0, 12)});
  EXPECT_FALSE(platform::isWindow(clientWindow));
  EXPECT_TRUE(platform::registerWindowClass(className, platform::defaultWindowProcedure, 0));
  EXPECT_TRUE(platform::unregisterWindowClass(className, nullptr));
}

TEST_F(ForeignMessagesTest, AHostWindowGoneBeforeTheRegistrationIsNoConnection) {
  host::HostEmulator vanishing({14}, host::Answers{.vanishWhenLocated = true});
  log.follow(vanishing, "vanishing");
  log.clear();
  EXPECT_TRUE(client.connect(14, cc::ipcType::wm, 0));
  EXPECT_FALSE(client.isConnected());
  EXPECT_EQ(log.events(), Events{});
  EXPECT_EQ(ccInfodriverInspector::hostWindow(client), nullptr);
  // A later connect to a live host works as ever.
  EXPECT_FALSE(client.connect(12, cc::ipcType::wm, 0));
}

}  // namespace
}  // namespace client::testing
