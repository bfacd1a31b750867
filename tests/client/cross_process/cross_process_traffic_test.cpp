// The host in another process sends to the client on every route, and sends it what no host
// should: short records, forged text pointers sent and posted, a creation, a close, and a move
// of the client's host to a window of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "client_fixture.h"
#include "host_messages.h"
#include "host_process.h"

namespace client::testing {
namespace {

using Events = std::vector<std::string>;

std::string hex(platform::WindowHandle window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
  return text;
}

// Some of what the host sends is handled inside its send, which wakes no pump: look again
// every few milliseconds.
bool waitFor(const EventLog& events, std::size_t count) {
  const auto arrived = [&] { return events.events().size() >= count; };
  for (int slice = 0; slice < 1000 && !arrived(); ++slice) {
    platform::pumpMessagesUntil(arrived, std::chrono::milliseconds(10));
  }
  return arrived();
}

class CrossProcessTraffic : public ClientTest {
 protected:
  HostProcess hostProcess{"12"};
};

TEST_F(CrossProcessTraffic, EveryRouteDeliversAcrossProcesses) {
  ASSERT_NE(hostProcess.window(), nullptr);
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  const auto window = hex(ccInfodriverInspector::window(client));
  log.clear();
  debugLines.clear();
  struct Case {
    std::string command;
    std::string event;
  };
  for (const auto& [command, event] : {
           Case{"send copydata " + window + " IDRV_SLOT_REQUEST 5 by copy-data",
                "onSlotRequest 12 5 by copy-data"},
           Case{"send value " + window + " IDRV_SET_RX 0 0", "onRedundancyState 12 1"},
           Case{"send interface " + window + " IDRV_CLIENT_MESSAGE_IN 0 NS 12 7 'across' 3 h r",
                "onClientMessage 3 12 across h r"},
           Case{"record " + window + " IDRV_SLOT_REQUEST 6 3 abcdef", "onSlotRequest 12 6 abc"},
       }) {
    SCOPED_TRACE(command);
    log.clear();
    hostProcess.command(command);
    EXPECT_TRUE(waitFor(log, 1));
    EXPECT_EQ(log.events(), Events{event});
  }
  EXPECT_EQ(debugLines.events(), Events{});
}

TEST_F(CrossProcessTraffic, ForgedMessagesFromAnotherProcessAreRefused) {
  ASSERT_NE(hostProcess.window(), nullptr);
  char className[256];
  platform::WindowHandle clientWindow = nullptr;
  {
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    clientWindow = ccInfodriverInspector::window(client);
    platform::windowClassName(clientWindow, className, sizeof className);
    const auto window = hex(clientWindow);
    debugLines.clear();
    struct Case {
      std::string command;
      std::string diagnostic;
    };
    // A WM_CREATE sent straight from another process is not among these: the system carries its
    // creation data across itself, and Wine delivers none without it. Wrapped in copy-data it
    // arrives, and the unwrap refuses it; another thread's is refused by the window itself.
    for (const auto& [command, diagnostic] : {
             Case{"send direct " + window + " IDRV_SLOT_REQUEST 7 16",
                  "Refused IDRV_SLOT_REQUEST sent from another thread or process"},
             Case{"send direct " + window + " IDRV_CLIENT_MESSAGE_IN 0 16",
                  "Refused IDRV_CLIENT_MESSAGE_IN sent from another thread or process"},
             Case{"send post " + window + " IDRV_SLOT_REQUEST 7 0x41414141",
                  "Refused IDRV_SLOT_REQUEST posted to the window"},
             Case{"send post " + window + " IDRV_CLIENT_MESSAGE_IN 0 0x41414141",
                  "Refused IDRV_CLIENT_MESSAGE_IN posted to the window"},
             Case{"send value " + window + " IDRV_SLOT_REQUEST 7 16",
                  "Refused IDRV_SLOT_REQUEST in the value form of copy-data"},
             Case{"send copydata " + window + " WM_CREATE 0 forged",
                  "Refused system message 0x0001 in copy-data"},
             Case{"send direct " + window + " WM_CLOSE 0 0",
                  "Refused WM_CLOSE: the window closes with its client"},
         }) {
      SCOPED_TRACE(command);
      debugLines.clear();
      hostProcess.command(command);
      EXPECT_TRUE(waitFor(debugLines, 1));
      EXPECT_EQ(debugLines.events(), Events{"ccInfodriver: " + diagnostic + "\n"});
    }
    log.clear();
    hostProcess.command("send copydata " + window + " IDRV_SLOT_REQUEST 8 still here");
    EXPECT_TRUE(waitFor(log, 1));
    EXPECT_EQ(log.events(), Events{"onSlotRequest 12 8 still here"});
  }
  EXPECT_FALSE(platform::isWindow(clientWindow));
  EXPECT_TRUE(platform::registerWindowClass(className, platform::defaultWindowProcedure, 0));
  EXPECT_TRUE(platform::unregisterWindowClass(className, nullptr));
  // The host prints what its last send brought back once that send returns, which can be after
  // the client's unregistration has reached it while it waited: the last trace line tells.
  const auto lines = hostProcess.stop();
  const auto lastTrace = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
    return line.rfind("trace ", 0) == 0;
  });
  ASSERT_NE(lastTrace, lines.rend());
  EXPECT_EQ(lastTrace->rfind("trace received IDRV_UNREGISTER", 0), 0u) << *lastTrace;
}

// A stranger in another process names its own window as the host's: the client stays with the
// host it connected to, whose process the stranger's is not, and publishes only there.
TEST_F(CrossProcessTraffic, AStrangerCannotMoveTheHostWindow) {
  ASSERT_NE(hostProcess.window(), nullptr);
  host::HostEmulator host({13});
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(13, cc::ipcType::wm, 0));
  debugLines.clear();
  EXPECT_NE(platform::windowProcess(hostProcess.window()), platform::windowProcess(host.window()));
  hostProcess.command("send direct " + hex(ccInfodriverInspector::window(client)) +
                      " IDRV_SET_HOST_WINDOW " + hex(hostProcess.window()) + " 0");
  EXPECT_TRUE(waitFor(debugLines, 1));
  EXPECT_EQ(debugLines.events(),
            Events{"ccInfodriver: Refused IDRV_SET_HOST_WINDOW naming window " +
                   hex(hostProcess.window()) + ", not of the host's process\n"});
  EXPECT_EQ(ccInfodriverInspector::hostWindow(client), host.window());
  EXPECT_FALSE(client.setSlot(1, "for the host only", false));
  EXPECT_EQ(host.slots().value(13, 1), std::optional<std::string>("for the host only"));
  for (const auto& line : hostProcess.stop()) {
    EXPECT_EQ(line.find("IDRV_SET_SLOT"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace client::testing
