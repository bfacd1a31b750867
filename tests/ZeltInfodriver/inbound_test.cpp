// What the host delivers, through the callback bridge to the public events: texts converted
// from the system's code page, arguments whole and in order, and nothing after disposal.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>

#include "host_messages.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace hostlink;

constexpr int thisWorkstation = 7;

void dispatchPosted() {
  platform::Message message;
  while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
}

// Workstation 7, a host on this thread, and a driver of device 12 connected to it by the
// interface library, its events recorded from here on. The environment is set before the
// driver reads the workstation number at construction.
class InboundTest : public PublicClassTest {
 protected:
  InboundTest() {
    for (auto& [name, value] : saved) value = platform::environmentVariable(name.c_str());
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::to_string(thisWorkstation));
    driver.emplace();
  }
  ~InboundTest() override {
    driver.reset();
    for (const auto& [name, value] : saved) platform::setEnvironmentVariable(name.c_str(), value);
  }
  void SetUp() override {
    PublicClassTest::SetUp();
    ASSERT_FALSE(driver->connect(12));
    clientWindow = host.registration(12)->clientWindow;
    recorder.addTo(*driver);
  }
  void TearDown() override {
    dispatchPosted();
    PublicClassTest::TearDown();
  }
  void slotRequest(int index, const std::string& value) {
    host.sendThroughInterface(clientWindow, IDRV_SLOT_REQUEST, index, value);
  }
  void clientMessage(const std::string& line) {
    host.sendThroughInterface(clientWindow, IDRV_CLIENT_MESSAGE_IN, 0, line);
  }

  std::map<std::string, std::optional<std::string>> saved{
      {"CC_ROOT", std::nullopt}, {"CC_SYSTEM", std::nullopt}, {"CC_WORKSTATION", std::nullopt}};
  host::HostEmulator host{{12}, host::Answers{.maxIndexes = 4096}};
  std::optional<ZeltInfodriver> driver;
  platform::WindowHandle clientWindow = nullptr;
};

TEST_F(InboundTest, SlotRequestsArriveInTheSystemsCodePage) {
  slotRequest(3, "");
  slotRequest(4, "\x80 5");
  slotRequest(5, std::string(255, 'v'));
  dispatchPosted();
  EXPECT_EQ(log.events(), (Events{"SlotRequestEvent 12 3 ''", "SlotRequestEvent 12 4 '\\u20AC 5'",
                                  "SlotRequestEvent 12 5 '" + std::string(255, 'v') + "'"}));
}

TEST_F(InboundTest, ClientMessagesArriveWholeAndInOrder) {
  const std::string handle(200, 'h');
  const std::string reference(200, 'r');
  clientMessage("NS 12 7 'hello \x80' 3 " + handle + " " + reference);
  clientMessage("NS 12 7 '' 4 h r");
  dispatchPosted();
  EXPECT_EQ(log.events(),
            (Events{"ClientMessageEvent 3 12 'hello \\u20AC' '" + handle + "' '" + reference + "'",
                    "ClientMessageEvent 4 12 '' 'h' 'r'"}));
}

// Outbound too: the texts in the thread's code page, a missing character as '?'.
TEST_F(InboundTest, ClientMessagesGoOutInTheThreadsCodePage) {
  host.trace().clear();
  driver->clientMessage(3, 12, u"caf\u00E9 \u0D9A", u"h1", u"r1");
  driver->clientMessage(3, 12, u"", u"h2", u"r2");
  Events lines;
  for (const auto& entry : host.trace().entries()) {
    if (entry.id == IDRV_CLIENT_MESSAGE_OUT) lines.push_back(entry.text);
  }
  EXPECT_EQ(lines, (Events{"NS 12 7 'caf\xE9 ?' 3 h1 r1", "NS 12 7 '' 3 h2 r2"}));
}

// A handler added twice is called twice per request; after one removal, once.
TEST_F(InboundTest, AHandlerAddedTwiceIsCalledTwicePerSlotRequest) {
  driver->add_SlotRequestEvent({&recorder, &Recorder::slotRequest});
  slotRequest(1, "a");
  dispatchPosted();
  driver->remove_SlotRequestEvent({&recorder, &Recorder::slotRequest});
  slotRequest(2, "b");
  dispatchPosted();
  EXPECT_EQ(log.events(), (Events{"SlotRequestEvent 12 1 'a'", "SlotRequestEvent 12 1 'a'",
                                  "SlotRequestEvent 12 2 'b'"}));
}

// Handlers may use the driver: here each accepted request is published.
TEST_F(InboundTest, AHandlerCanAcceptARequestByPublishingIt) {
  driver->add_SlotRequestEvent(
      {[this](std::uint32_t, std::uint32_t index, const std::u16string& value) {
        driver->setSlot(index, value);
      }});
  slotRequest(9, "accepted");
  dispatchPosted();
  EXPECT_EQ(host.slots().value(12, 9), std::optional<std::string>("accepted"));
}

TEST_F(InboundTest, TheHostsRedundancyChangesRaiseTheEvent) {
  EXPECT_EQ(host.sendToClient(clientWindow, IDRV_REQUEST_TX, 0, 0), 1);
  host.sendToClient(clientWindow, IDRV_SET_RX, 0, 0);
  driver->setDriverState(eDriverState::fail, false, false);
  EXPECT_EQ(host.sendToClient(clientWindow, IDRV_REQUEST_TX, 0, 0), 0);
  EXPECT_EQ(log.events(), (Events{"RedundancyStateEvent 12 2", "RedundancyStateEvent 12 1"}));
}

// The requests wait in the thread's queue when the driver is disposed: none becomes an event.
TEST_F(InboundTest, NoEventAfterDisposalEvenForQueuedRequests) {
  slotRequest(1, "queued");
  clientMessage("NS 12 7 'queued' 3 h r");
  driver->Dispose();
  dispatchPosted();
  host.sendToClient(clientWindow, IDRV_HOST_DISCONNECT, 0, 0);
  EXPECT_EQ(log.events(), Events{});
}

TEST_F(InboundTest, TheHostsDisconnectNoticeRaisesDisconnectedEvent) {
  host.sendToClient(clientWindow, IDRV_HOST_DISCONNECT, 0, 0);
  EXPECT_EQ(log.events(), Events{"DisconnectedEvent 12"});
}

// The redundancy answer at connection: 0 unknown, 1 rx, 2 and 3 tx.
TEST_F(PublicClassTest, ConnectReportsTheInitialRedundancyState) {
  for (const auto& [answer, state] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 2}}) {
    host::HostEmulator host({12}, host::Answers{.redundancy = answer});
    ZeltInfodriver driver;
    recorder.addTo(driver);
    log.clear();
    ASSERT_FALSE(driver.connect(12, eIpcType::wm));
    EXPECT_EQ(log.events(),
              (Events{"ConnectedEvent 12", "RedundancyStateEvent 12 " + std::to_string(state)}))
        << answer;
    EXPECT_EQ(static_cast<int>(driver.redundancyState()), state);
  }
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
