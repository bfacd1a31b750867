#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>

#include "connection_fixture.h"
#include "host_messages.h"
#include "host_thread.h"
#include "hung_window.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Events = std::vector<std::string>;

std::string handleLine(int device, platform::WindowHandle window) {
  char line[256];
  std::snprintf(line, sizeof line, "ccInfodriver: Handle for Infodriver %d is 0x%x", device,
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
  return line;
}

// Everything after the registration: the four limits, onConnected, the redundancy state.
Events afterRegistration(const std::string& hostName, int device, int redundancyState) {
  return {received(hostName, IDRV_GET_MAX_DEVICES),
          received(hostName, IDRV_GET_MAX_INDEXES),
          received(hostName, IDRV_GET_MAX_SOURCES),
          received(hostName, IDRV_GET_MAX_DATABASES),
          "onConnected " + std::to_string(device),
          received(hostName, IDRV_GET_REDUNDANCY),
          "onRedundancyState " + std::to_string(device) + " " + std::to_string(redundancyState)};
}

Events concat(Events first, const Events& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST_F(ConnectionTest, ConnectsInEachStyle) {
  struct Case {
    cc::ipcType ipc;
    platform::MessageId registration;  // 0: none is sent
  };
  for (const auto& [ipc, registration] :
       {Case{cc::ipcType::wm, IDRV_REGISTER_WM}, Case{cc::ipcType::vek, IDRV_REGISTER_VEK},
        Case{cc::ipcType::none, 0}}) {
    SCOPED_TRACE(static_cast<int>(ipc));
    host::HostEmulator host({12});
    log.follow(host, "host");
    InspectableClient client(&callback, "ccInfodriver");
    log.clear();
    debugLines.clear();

    EXPECT_FALSE(client.connect(12, ipc, 0));
    Events expected;
    if (registration) {
      ASSERT_TRUE(host.registration(12));
      expected.push_back(
          received("host", registration, windowNumber(host.registration(12)->clientWindow), 12));
    }
    EXPECT_EQ(log.events(), concat(expected, afterRegistration("host", 12, 1)));
    EXPECT_EQ(debugLines.events(), Events{handleLine(12, host.window())});
    EXPECT_TRUE(client.isConnected());
  }
}

TEST_F(ConnectionTest, LimitsAnsweredWithZeroTakeTheDefaults) {
  host::HostEmulator host({12}, host::Answers{.maxDevices = 0, .maxIndexes = 0});
  InspectableClient client(&callback, "ccInfodriver");
  client.setDeviceLimit(5);
  client.setDatabaseLimit(3);
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  EXPECT_EQ(client.deviceLimit, 0x7FFFFFFFu);
  EXPECT_EQ(client.indexLimit, 0x7FFFFFFFu);
  EXPECT_EQ(client.sourceLimit, 0x7FFFFFFFu);
  EXPECT_EQ(client.databaseLimit, 10u);

  host.setAnswers({.maxDevices = 100, .maxIndexes = 4096, .maxSources = -1, .maxDatabases = 2});
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  EXPECT_EQ(client.deviceLimit, 100u);
  EXPECT_EQ(client.indexLimit, 4096u);
  EXPECT_EQ(client.sourceLimit, 0xFFFFFFFFu);
  EXPECT_EQ(client.databaseLimit, 2u);
}

TEST_F(ConnectionTest, TheRedundancyAnswerGivesTheInitialState) {
  struct Case {
    platform::MessageResult answer;
    int state;
  };
  for (const auto& [answer, state] : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{0, 0}, Case{4, 0}}) {
    SCOPED_TRACE(answer);
    host::HostEmulator host({12}, host::Answers{.redundancy = answer});
    log.clear();
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    EXPECT_EQ(log.events().back(), "onRedundancyState 12 " + std::to_string(state));
  }
}

// The registration then goes out by broadcast, which reaches the emulator; it takes it when it
// serves the device, but unasked it does not make itself known, so nothing follows.
TEST_F(ConnectionTest, WithoutAHostItBroadcastsTheRegistrationAndGivesUp) {
  struct Case {
    const char* name;
    host::LocatorVariant locator;
    int device;
    bool handleLineWritten;
  };
  for (const auto& [name, locator, device, lineWritten] :
       {Case{"locator missing", host::LocatorVariant::missing, 12, false},
        Case{"export missing", host::LocatorVariant::withoutExport, 12, false},
        Case{"device unknown", host::LocatorVariant::present, 99, true}}) {
    SCOPED_TRACE(name);
    host::HostEmulator host({12});
    log.follow(host, "host");
    log.clear();
    debugLines.clear();
    InspectableClient client(&callback, "ccInfodriver");
    host::useLocator(locator);

    EXPECT_TRUE(client.connect(device, cc::ipcType::vek, 0));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(debugLines.events(), lineWritten ? Events{handleLine(device, nullptr)} : Events{});
    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("host received IDRV_REGISTER_VEK", 0), 0u) << events[0];
    EXPECT_EQ(host.registration(12).has_value(), device == 12);
    host::useLocator(host::LocatorVariant::present);
  }
}

// Windows broadcasts no private message, and IDRV_REGISTER_WM is one: without the locator a
// client in the wm style reaches no host at all.
// With no host located, the registration goes to every top-level window, and a window whose
// thread never answers is passed by: connect returns while it is still hung, and a host that
// answers the broadcast beyond it is still found.
TEST_F(ConnectionTest, ABroadcastRegistrationPassesAHungWindowBy) {
  host::useLocator(host::LocatorVariant::missing);
  struct Case {
    const char* name;
    bool hostAnswers;
    bool refused;
  };
  for (const auto& [name, hostAnswers, refused] :
       {Case{"no host", false, true}, Case{"a host answering the broadcast", true, false}}) {
    SCOPED_TRACE(name);
    std::optional<host::HostEmulator> host;
    if (hostAnswers)
      host.emplace(std::set<int>{12}, host::Answers{.announceWindowOnRegister = true});
    // Made last, so the broadcast meets it first.
    platform::testing::HungWindow hung(
        [](platform::MessageId id) { return id == IDRV_REGISTER_VEK; });
    InspectableClient client(&callback, "ccInfodriver");
    EXPECT_EQ(client.connect(12, cc::ipcType::vek, 0), refused);
    EXPECT_EQ(client.isConnected(), !refused);
    EXPECT_EQ(hung.answered.load(), 0);
    hung.release();
  }
}

TEST_F(ConnectionTest, ABroadcastWmRegistrationReachesNoHost) {
  host::HostEmulator host({12}, host::Answers{.announceWindowOnRegister = true});
  log.follow(host, "host");
  host::useLocator(host::LocatorVariant::missing);
  InspectableClient client(&callback, "ccInfodriver");
  EXPECT_TRUE(client.connect(12, cc::ipcType::wm, 0));
  EXPECT_EQ(log.events(), Events{});
}

TEST_F(ConnectionTest, AHostThatAnswersTheBroadcastWithItsWindowIsConnected) {
  host::HostEmulator host({12}, host::Answers{.announceWindowOnRegister = true});
  log.follow(host, "host");
  host::useLocator(host::LocatorVariant::missing);
  InspectableClient client(&callback, "ccInfodriver");

  EXPECT_FALSE(client.connect(12, cc::ipcType::vek, 0));
  ASSERT_TRUE(host.registration(12));
  const auto clientWindow = windowNumber(host.registration(12)->clientWindow);
  EXPECT_EQ(log.events(), concat({received("host", IDRV_REGISTER_VEK, clientWindow, 12),
                                  sent("host", IDRV_SET_HOST_WINDOW,
                                       reinterpret_cast<platform::WParam>(host.window()))},
                                 afterRegistration("host", 12, 1)));
  EXPECT_TRUE(client.isConnected());
  EXPECT_EQ(debugLines.events(), Events{});
}

// Every connect loads and frees the host's locator library: many more of them than the system
// has of any resource a load might keep (such as its thousand-odd thread-local slots).
TEST_F(ConnectionTest, ConnectsAgainAndAgain) {
  host::HostEmulator host({12});
  host.trace().setCapacity(0);
  InspectableClient client(&callback, "ccInfodriver");
  constexpr int connects = 5000;
  int connected = 0;
  for (int attempt = 0; attempt < connects; ++attempt) {
    if (client.connect(12, cc::ipcType::wm, 0)) break;
    ++connected;
    log.clear();
    debugLines.clear();
  }
  EXPECT_EQ(connected, connects);
  EXPECT_TRUE(client.isConnected());
}

TEST_F(ConnectionTest, ReconnectingLeavesTheOldHostFirst) {
  host::HostEmulator first({12});
  host::HostEmulator second({13});
  log.follow(first, "first");
  log.follow(second, "second");
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  log.clear();

  EXPECT_FALSE(client.connect(13, cc::ipcType::vek, 0));
  const auto clientWindow = windowNumber(second.registration(13)->clientWindow);
  EXPECT_EQ(log.events(), concat({received("first", IDRV_UNREGISTER, 0, 12), "onDisconnected 12",
                                  received("second", IDRV_REGISTER_VEK, clientWindow, 13)},
                                 afterRegistration("second", 13, 1)));
  EXPECT_FALSE(first.registration(12));
}

TEST_F(ConnectionTest, DisconnectTellsOnlyALiveHost) {
  InspectableClient client(&callback, "ccInfodriver");
  EXPECT_TRUE(client.disconnect()) << "never connected";
  {
    host::HostEmulator host({12});
    log.follow(host, "host");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    log.clear();
    EXPECT_FALSE(client.disconnect());
    EXPECT_EQ(log.events(),
              (Events{received("host", IDRV_UNREGISTER, 0, 12), "onDisconnected 12"}));
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.disconnect()) << "already disconnected";
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    host.trace().setListener(nullptr);
  }
  log.clear();
  EXPECT_FALSE(client.isConnected()) << "the host's window is gone";
  EXPECT_TRUE(client.disconnect());
  EXPECT_EQ(log.events(), Events{});
}

TEST_F(ConnectionTest, DestructionUnregistersWithoutACallback) {
  host::HostEmulator host({12});
  log.follow(host, "host");
  {
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    log.clear();
  }
  EXPECT_EQ(log.events(), Events{received("host", IDRV_UNREGISTER, 0, 12)});
  EXPECT_FALSE(host.registration(12));
}

// The close request is posted before the window's destruction unregisters; the host, on this
// thread, sees the post only once the thread dispatches again.
TEST_F(ConnectionTest, DestructionCanAskTheHostToCloseFirst) {
  host::HostEmulator host({12});
  log.follow(host, "host");
  host.trace().setListener([&](const host::TraceEntry& entry) {
    log.add("host " + host::describe(entry));
    platform::Message waiting;
    if (entry.id == IDRV_UNREGISTER && platform::peekMessage(waiting, false) &&
        waiting.id == platform::message::close && waiting.window == host.window()) {
      log.add("WM_CLOSE already posted");
    }
  });
  {
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    client.setCloseHostOnExit(true);
    log.clear();
  }
  platform::pumpMessagesUntil([&] { return log.events().size() >= 3; }, std::chrono::seconds(5));
  EXPECT_EQ(log.events(),
            (Events{received("host", IDRV_UNREGISTER, 0, 12), "WM_CLOSE already posted",
                    received("host", platform::message::close)}));
}

TEST_F(ConnectionTest, TwoClientsHaveTwoClassesAndOneOutlivesTheOther) {
  host::HostEmulator host({12, 13});
  auto first = std::make_unique<InspectableClient>(&callback, "ccInfodriver");
  InspectableClient second(&callback, "ccInfodriver");
  ASSERT_FALSE(first->connect(12, cc::ipcType::wm, 0));
  ASSERT_FALSE(second.connect(13, cc::ipcType::wm, 0));
  const auto firstWindow = host.registration(12)->clientWindow;
  const auto secondWindow = host.registration(13)->clientWindow;
  char firstClass[256], secondClass[256];
  ASSERT_GT(platform::windowClassName(firstWindow, firstClass, sizeof firstClass), 0);
  ASSERT_GT(platform::windowClassName(secondWindow, secondClass, sizeof secondClass), 0);
  EXPECT_STRNE(firstClass, secondClass);
  EXPECT_EQ(std::string(firstClass).rfind("ccInfodriverMessageWindow_", 0), 0u);

  first.reset();
  EXPECT_FALSE(platform::isWindow(firstWindow));
  EXPECT_TRUE(platform::isWindow(secondWindow));
  // The first class is gone with its window, the second's is still registered.
  EXPECT_FALSE(platform::unregisterWindowClass(firstClass, nullptr));
  EXPECT_FALSE(platform::unregisterWindowClass(secondClass, nullptr));
  EXPECT_TRUE(second.isConnected());
  EXPECT_FALSE(second.disconnect());
}

// Without a window nothing from the host could reach the client, and the host would be told
// window 0: connecting is refused before anything is sent, and the class still goes away.
TEST_F(ConnectionTest, AClientWhoseWindowCannotBeMadeSaysSoAndRefusesToConnect) {
  host::HostEmulator host({12});
  log.follow(host, "host");
  char className[256];
  {
    platform::failWindowCreation(true);
    InspectableClient client(&callback, "ccInfodriver");
    platform::failWindowCreation(false);
    std::snprintf(className, sizeof className, "ccInfodriverMessageWindow_%p",
                  static_cast<void*>(&client));
    EXPECT_EQ(messageBoxes.events(),
              Events{"Very Serious Error!: Cannot create ccInfodriverMessageWindow"});
    EXPECT_TRUE(client.connect(12, cc::ipcType::wm, 0));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(host.registration(12));
    EXPECT_EQ(debugLines.events(),
              Events{"ccInfodriver: Cannot connect without a message window\n"});
    EXPECT_EQ(client.version(), 1);
  }
  EXPECT_EQ(log.events(), Events{});
  // Registering the name again succeeds only when the client unregistered it.
  EXPECT_TRUE(platform::registerWindowClass(className, platform::defaultWindowProcedure, 0));
  EXPECT_TRUE(platform::unregisterWindowClass(className, nullptr));
}

TEST_F(ConnectionTest, VersionIsOneBeforeAndAfterConnecting) {
  host::HostEmulator host({12});
  InspectableClient client(&callback, "ccInfodriver");
  EXPECT_EQ(client.version(), 1);
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  EXPECT_EQ(client.version(), 1);
}

// The host answers from its own thread while the client's thread waits in each send.
TEST_F(ConnectionTest, ConnectsToAHostOnItsOwnThread) {
  host::HostThread hostThread({12}, host::Answers{.maxIndexes = 500, .redundancy = 2});
  log.follow(hostThread.host(), "host");
  std::uintptr_t clientWindow = 0;
  {
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    clientWindow = windowNumber(hostThread.host().registration(12)->clientWindow);
    EXPECT_EQ(client.indexLimit, 500u);
    EXPECT_FALSE(client.disconnect());
    ASSERT_FALSE(client.connect(12, cc::ipcType::vek, 0));
  }
  Events expected = concat({received("host", IDRV_REGISTER_WM, clientWindow, 12)},
                           afterRegistration("host", 12, 2));
  expected = concat(expected, {received("host", IDRV_UNREGISTER, 0, 12), "onDisconnected 12",
                               received("host", IDRV_REGISTER_VEK, clientWindow, 12)});
  expected = concat(expected, afterRegistration("host", 12, 2));
  expected.push_back(received("host", IDRV_UNREGISTER, 0, 12));
  EXPECT_EQ(log.events(), expected);
  EXPECT_FALSE(hostThread.host().registration(12));
}

}  // namespace
}  // namespace client::testing
