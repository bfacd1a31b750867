// Construction, connection and disposal of the public class against the host emulator.
#include <gtest/gtest.h>

#include "host_messages.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace hostlink;
using ConnectionTest = PublicClassTest;

std::uintptr_t registeredWindow(const host::HostEmulator& host, int device) {
  const auto registration = host.registration(device);
  return registration ? windowNumber(registration->clientWindow) : 0;
}

// Limits, ConnectedEvent, the redundancy query and RedundancyStateEvent, all before connect
// returns.
Events afterRegistration(std::uint32_t device, int redundancy) {
  return {received(IDRV_GET_MAX_DEVICES),
          received(IDRV_GET_MAX_INDEXES),
          received(IDRV_GET_MAX_SOURCES),
          received(IDRV_GET_MAX_DATABASES),
          "ConnectedEvent " + std::to_string(device),
          received(IDRV_GET_REDUNDANCY),
          "RedundancyStateEvent " + std::to_string(device) + " " + std::to_string(redundancy)};
}

TEST_F(ConnectionTest, TheShorterConnectsTakeTheirDefaults) {
  struct Case {
    const char* what;
    bool (*connect)(ZeltInfodriver&);
    platform::MessageId registration;
  };
  const Case cases[] = {
      {"connect(7)", [](ZeltInfodriver& d) { return d.connect(7); }, IDRV_REGISTER_VEK},
      {"connect(7, wm)", [](ZeltInfodriver& d) { return d.connect(7, eIpcType::wm); },
       IDRV_REGISTER_WM},
      {"connect(7, vek, 5)", [](ZeltInfodriver& d) { return d.connect(7, eIpcType::vek, 5); },
       IDRV_REGISTER_VEK},
  };
  for (const auto& [what, connect, registration] : cases) {
    SCOPED_TRACE(what);
    host::HostEmulator host({7}, host::Answers{.redundancy = 2});
    ZeltInfodriver driver;
    recorder.addTo(driver);
    log.clear();
    log.follow(host);
    EXPECT_FALSE(connect(driver));
    EXPECT_TRUE(driver.isConnected());
    Events expected{received(registration, registeredWindow(host, 7), 7)};
    const auto rest = afterRegistration(7, 2);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(log.events(), expected);
    host.trace().setListener(nullptr);
  }
}

TEST_F(ConnectionTest, WithoutAHostConnectFailsWithoutAnEvent) {
  ZeltInfodriver driver;
  recorder.addTo(driver);
  EXPECT_TRUE(driver.connect(12, eIpcType::wm));
  EXPECT_FALSE(driver.isConnected());
  EXPECT_TRUE(driver.disconnect());
  EXPECT_EQ(log.events(), Events{});
  EXPECT_EQ(driver.version(), 1);
}

TEST_F(ConnectionTest, DisconnectRaisesDisconnectedEvent) {
  host::HostEmulator host({12});
  ZeltInfodriver driver;
  ASSERT_FALSE(driver.connect(12, eIpcType::wm));
  recorder.addTo(driver);
  log.follow(host);
  EXPECT_FALSE(driver.disconnect());
  EXPECT_EQ(log.events(), (Events{received(IDRV_UNREGISTER, 0, 12), "DisconnectedEvent 12"}));
  EXPECT_FALSE(driver.isConnected());
}

// Both ways of disposing unregister from the host once, without an event.
TEST_F(ConnectionTest, DisposalUnregistersOnceWithoutAnEvent) {
  for (const bool explicitly : {true, false}) {
    SCOPED_TRACE(explicitly ? "Dispose()" : "destructor");
    host::HostEmulator host({12});
    {
      ZeltInfodriver driver;
      ASSERT_FALSE(driver.connect(12, eIpcType::wm));
      recorder.addTo(driver);
      log.clear();
      log.follow(host);
      if (explicitly) driver.Dispose();
    }
    EXPECT_EQ(log.events(), Events{received(IDRV_UNREGISTER, 0, 12)});
    EXPECT_FALSE(host.registration(12));
    host.trace().setListener(nullptr);
  }
}

class DisposingInfodriver : public ZeltInfodriver {
 public:
  using ZeltInfodriver::Dispose;
};

TEST_F(ConnectionTest, DisposeFalseDoesNothing) {
  host::HostEmulator host({12});
  DisposingInfodriver driver;
  ASSERT_FALSE(driver.connect(12, eIpcType::wm));
  log.follow(host);
  driver.Dispose(false);
  EXPECT_TRUE(driver.isConnected());
  EXPECT_EQ(log.events(), Events{});
}

// The close request is posted before the window's destruction unregisters: the host, on this
// thread, finds it waiting in the queue when the unregistration arrives, and no
// DisconnectedEvent comes.
TEST_F(ConnectionTest, DisposalAfterSetCloseHostOnExitClosesTheHostFirst) {
  host::HostEmulator host({12});
  {
    ZeltInfodriver driver;
    ASSERT_FALSE(driver.connect(12, eIpcType::wm));
    recorder.addTo(driver);
    driver.setCloseHostOnExit(true);
    log.clear();
    host.trace().setListener([&](const host::TraceEntry& entry) {
      log.add("host " + host::describe(entry));
      platform::Message waiting;
      if (entry.id == IDRV_UNREGISTER && platform::peekMessage(waiting, false) &&
          waiting.id == platform::message::close && waiting.window == host.window()) {
        log.add("WM_CLOSE already posted");
      }
    });
    driver.Dispose();
  }
  platform::pumpMessagesUntil([&] { return log.events().size() >= 3; }, std::chrono::seconds(5));
  EXPECT_EQ(log.events(), (Events{received(IDRV_UNREGISTER, 0, 12), "WM_CLOSE already posted",
                                  received(platform::message::close)}));
}

TEST_F(ConnectionTest, AnObjectWhoseWindowCannotBeMadeIsStillConstructed) {
  host::HostEmulator host({12});
  platform::failWindowCreation(true);
  ZeltInfodriver driver;
  platform::failWindowCreation(false);
  EXPECT_EQ(messageBoxes.events(),
            Events{"Very Serious Error!: Cannot create ccInfodriverMessageWindow"});
  EXPECT_EQ(driver.version(), 1);
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
