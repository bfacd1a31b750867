// A host that stops answering, with and without a host time-out: bounded, the client fails the
// send, takes the host for gone and blocks on it no more; a host that answers is unaffected.
#include <gtest/gtest.h>

#include <thread>

#include "client_fixture.h"
#include "host_messages.h"
#include "host_thread.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Events = std::vector<std::string>;

constexpr auto timeout = std::chrono::milliseconds(200);

std::string takenForGone(platform::WindowHandle host, const char* message) {
  char line[160];
  std::snprintf(line, sizeof line,
                "ccInfodriver: Host window 0x%x did not answer %s within 200 ms: taken for gone\n",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(host)), message);
  return line;
}

class HostTimeoutTest : public ClientTest {
 protected:
  host::HostThread hostThread{{12}};
  InspectableClient client{&callback, "ccInfodriver"};
};

TEST_F(HostTimeoutTest, AHostThatStopsAnsweringIsTakenForGone) {
  client.setHostTimeout(timeout);
  for (const auto route : {cc::ipcType::wm, cc::ipcType::vek}) {
    SCOPED_TRACE(route == cc::ipcType::wm ? "wm" : "vek");
    // Answered in time, everything works as ever.
    ASSERT_FALSE(client.connect(12, route, 0));
    EXPECT_FALSE(client.setSlot(1, "in time", false));
    std::string value;
    EXPECT_FALSE(client.slot(1, value));
    EXPECT_EQ(value, "in time");
    debugLines.clear();
    log.clear();
    hostThread.hang();
    EXPECT_TRUE(client.setSlot(2, "too late", false));
    EXPECT_EQ(debugLines.events(),
              Events{takenForGone(hostThread.host().window(), "IDRV_SET_SLOT")});
    EXPECT_FALSE(client.isConnected());
    // Gone, it is waited for no more: each call fails at once, with no further line.
    value = "before";
    EXPECT_TRUE(client.slot(1, value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(client.maxIndexes(), 0x7FFFFFFFu);
    EXPECT_TRUE(client.disconnect());
    EXPECT_EQ(debugLines.events().size(), 1u);
    EXPECT_EQ(log.events(), Events{});
    hostThread.resume();
    // The host answers again: a connect finds it.
    EXPECT_FALSE(client.connect(12, route, 0));
    EXPECT_FALSE(client.setSlot(3, "again", false));
  }
}

TEST_F(HostTimeoutTest, ABoundedUnregistrationStillDisconnects) {
  client.setHostTimeout(timeout);
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  log.clear();
  debugLines.clear();
  hostThread.hang();
  EXPECT_TRUE(client.disconnect());
  hostThread.resume();
  EXPECT_EQ(debugLines.events(),
            Events{takenForGone(hostThread.host().window(), "IDRV_UNREGISTER")});
  EXPECT_EQ(log.events(), Events{"onDisconnected 12"});
  EXPECT_FALSE(client.isConnected());
}

// Zero, the default, and a negative time-out wait for the host as the protocol's sends do: a
// host that answers only after the bound would have passed is still heard.
TEST_F(HostTimeoutTest, WithoutATimeoutTheHostIsWaitedFor) {
  for (const auto setting : {std::chrono::milliseconds(0), std::chrono::milliseconds(-5)}) {
    client.setHostTimeout(setting);
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    debugLines.clear();
    hostThread.hang();
    std::thread releaser([&] {
      std::this_thread::sleep_for(timeout * 2);
      hostThread.resume();
    });
    EXPECT_FALSE(client.setSlot(1, "waited for", false));
    releaser.join();
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(debugLines.events(), Events{});
  }
}

}  // namespace
}  // namespace client::testing
