// Disposal from inside the object's own event handlers, and every call after disposal: no
// event and no message to the host from then on, and nothing of the object touched once freed
// (the address sanitizer build proves the last).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "host_messages.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace hostlink;

void dispatchPosted() {
  platform::Message message;
  while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
}

// The names of the messages the host received, in order.
Events receivedByHost(const host::HostEmulator& host) {
  Events names;
  for (const auto& entry : host.trace().entries()) {
    if (entry.direction == host::Direction::received) names.push_back(messageName(entry.id));
  }
  return names;
}

// Workstation 7 in the test's own configuration, and a driver of device 12 connected to a host
// on this thread by the interface library. The environment is set before a driver reads the
// workstation number.
class DisposalTest : public PublicClassTest {
 protected:
  DisposalTest() {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
  }
  ~DisposalTest() override { driver.reset(); }
  void SetUp() override {
    PublicClassTest::SetUp();
    connectNewDriver();
  }
  void TearDown() override {
    dispatchPosted();
    PublicClassTest::TearDown();
  }
  void connectNewDriver() {
    driver.emplace();
    ASSERT_FALSE(driver->connect(12));
    clientWindow = host.registration(12)->clientWindow;
  }
  void slotRequest(int index) {
    host.sendThroughInterface(clientWindow, IDRV_SLOT_REQUEST, index, "v" + std::to_string(index));
  }
  void disposeIn(const char* event) {
    const auto dispose = [this] {
      log.add(std::string("disposing"));
      driver->Dispose();
    };
    const std::string name = event;
    if (name == "ConnectedEvent") {
      driver->add_ConnectedEvent({[dispose](std::uint32_t) { dispose(); }});
    } else if (name == "DisconnectedEvent") {
      driver->add_DisconnectedEvent({[dispose](std::uint32_t) { dispose(); }});
    } else if (name == "SlotRequestEvent") {
      driver->add_SlotRequestEvent(
          {[dispose](std::uint32_t, std::uint32_t, const std::u16string&) { dispose(); }});
    } else if (name == "ClientMessageEvent") {
      driver->add_ClientMessageEvent(
          {[dispose](std::uint32_t, std::uint32_t, const std::u16string&, const std::u16string&,
                     const std::u16string&) { dispose(); }});
    } else if (name == "RedundancyStateEvent") {
      driver->add_RedundancyStateEvent({[dispose](std::uint32_t, eRedundancyState) { dispose(); }});
    }
  }

  host::HostEmulator host{{12, 13}, host::Answers{.maxIndexes = 4096}};
  std::optional<ZeltInfodriver> driver;
  platform::WindowHandle clientWindow = nullptr;
};

// Each case disposes from the first handler of one event, with the recorder's handlers added
// after it: the recorder must hear nothing, neither that raise nor any later one, and the host
// hears the unregistration and nothing after it.
struct DisposingCase {
  const char* event;
  std::function<void()> trigger;
  Events hostHearsAfterwards;
};

TEST_F(DisposalTest, DisposalFromAnyHandlerEndsEverything) {
  const DisposingCase cases[] = {
      {"SlotRequestEvent",
       [this] {
         slotRequest(1);
         slotRequest(2);
         slotRequest(3);
         dispatchPosted();
       },
       {"IDRV_UNREGISTER"}},
      {"ClientMessageEvent",
       [this] {
         host.sendThroughInterface(clientWindow, IDRV_CLIENT_MESSAGE_IN, 0, "NS 12 7 'one' 3 h r");
         slotRequest(4);
         dispatchPosted();
       },
       {"IDRV_UNREGISTER"}},
      {"RedundancyStateEvent",
       [this] {
         host.sendToClient(clientWindow, IDRV_SET_RX, 0, 0);
         host.sendToClient(clientWindow, IDRV_REQUEST_TX, 0, 0);
       },
       {"IDRV_UNREGISTER"}},
      {"RedundancyStateEvent",
       [this] { driver->setDriverState(eDriverState::ok, true, false); },
       {"IDRV_SET_REDUNDANCY", "IDRV_UNREGISTER"}},
      {"DisconnectedEvent",
       [this] {
         host.sendToClient(clientWindow, IDRV_HOST_DISCONNECT, 0, 0);
         slotRequest(5);
         dispatchPosted();
       },
       {"IDRV_UNREGISTER"}},
      // connect to another device first ends the old connection, whose handler disposes: the
      // new device is never registered.
      {"DisconnectedEvent", [this] { EXPECT_TRUE(driver->connect(13)); }, {"IDRV_UNREGISTER"}},
      // Disposed while connect reports the connection: the redundancy query that would follow
      // is never sent, and no redundancy state is reported.
      {"ConnectedEvent",
       [this] {
         driver->disconnect();
         log.clear();
         host.trace().clear();
         EXPECT_FALSE(driver->connect(12));
         slotRequest(6);
         dispatchPosted();
       },
       {"IDRV_REGISTER_VEK", "IDRV_GET_MAX_DEVICES", "IDRV_GET_MAX_INDEXES", "IDRV_GET_MAX_SOURCES",
        "IDRV_GET_MAX_DATABASES", "IDRV_UNREGISTER"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    connectNewDriver();
    disposeIn(c.event);
    recorder.addTo(*driver);
    log.clear();
    host.trace().clear();
    c.trigger();
    dispatchPosted();
    EXPECT_EQ(log.events(), Events{"disposing"});
    EXPECT_EQ(receivedByHost(host), c.hostHearsAfterwards);
    EXPECT_FALSE(host.registration(12));
  }
}

// After disposal every operation is refused with one line and reaches no host: true where the
// result can say so, the out-values emptied, nothing where there is no result.
TEST_F(DisposalTest, EveryCallAfterDisposalIsRefused) {
  driver->Dispose();
  host.trace().clear();
  debugLines.clear();
  bool updated = true;
  std::u16string value = u"old";
  std::uint32_t tx = 5;
  std::uint32_t rx = 5;
  const struct {
    const char* operation;
    std::function<bool()> refused;
  } calls[] = {
      {"version", [&] { return driver->version() == 0; }},
      {"connect", [&] { return driver->connect(12); }},
      {"connect", [&] { return driver->connect(12, eIpcType::wm); }},
      {"connect", [&] { return driver->connect(12, eIpcType::wm, 3); }},
      {"disconnect", [&] { return driver->disconnect(); }},
      {"isConnected", [&] { return !driver->isConnected(); }},
      {"setSlotOnly", [&] { return driver->setSlotOnly(1, u"x"); }},
      {"setSlot", [&] { return driver->setSlot(1, u"x"); }},
      {"setSlot", [&] { return driver->setSlot(1, u"x", true); }},
      {"updateSlot", [&] { return driver->updateSlot(1, u"x", updated) && !updated; }},
      {"sendSlotRange", [&] { return driver->sendSlotRange(1, 2); }},
      {"slot", [&] { return driver->slot(1, value) && value.empty(); }},
      {"clientMessage",
       [&] {
         driver->clientMessage(3, 12, u"m", u"h", u"r");
         return true;
       }},
      {"setRedundancyState",
       [&] {
         driver->setRedundancyState(eRedundancyState::tx, true);
         return true;
       }},
      {"setDriverState",
       [&] {
         driver->setDriverState(eDriverState::ok, true, true);
         return true;
       }},
      {"redundancyState", [&] { return driver->redundancyState() == eRedundancyState::unknown; }},
      {"setRedundancyMaster", [&] { return driver->setRedundancyMaster(13) == 0; }},
      {"setCloseHostOnExit",
       [&] {
         driver->setCloseHostOnExit(true);
         return true;
       }},
      {"counters", [&] { return !driver->counters(tx, rx) && tx == 0 && rx == 0; }},
      {"resetCounters",
       [&] {
         driver->resetCounters();
         return true;
       }},
      {"sendBufferedRevertives",
       [&] {
         driver->sendBufferedRevertives();
         return true;
       }},
      {"maxDevices", [&] { return driver->maxDevices() == 0; }},
      {"maxSources", [&] { return driver->maxSources() == 0; }},
      {"maxIndexes", [&] { return driver->maxIndexes() == 0; }},
      {"maxDatabases", [&] { return driver->maxDatabases() == 0; }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.operation);
    debugLines.clear();
    EXPECT_TRUE(call.refused());
    EXPECT_EQ(debugLines.events(),
              Events{std::string("ccInfodriver: Refused ") + call.operation + " after Dispose\n"});
  }
  EXPECT_EQ(receivedByHost(host), Events{});
  // A second disposal has nothing left to do.
  driver->Dispose();
  EXPECT_EQ(receivedByHost(host), Events{});
}

// Handlers are still added and removed after disposal, and never called.
TEST_F(DisposalTest, RaisingAfterDisposalCallsNoHandler) {
  RaisingInfodriver raising;
  raising.Dispose();
  recorder.addTo(raising);
  raising.raise_SlotRequestEvent(12, 1, u"x");
  raising.raise_ConnectedEvent(12);
  EXPECT_EQ(log.events(), Events{});
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
