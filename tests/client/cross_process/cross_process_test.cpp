// The client in this process, the host in another, as in the field.
#include <gtest/gtest.h>

#include "connection_fixture.h"
#include "host_messages.h"
#include "host_process.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Events = std::vector<std::string>;

std::string traced(const std::string& direction, const char* name, const std::string& wParam,
                   int lParam) {
  return "trace " + direction + " " + name + " wParam=" + wParam +
         " lParam=" + std::to_string(lParam);
}

Events limitsAndRedundancy() {
  Events events;
  for (const char* name : {"IDRV_GET_MAX_DEVICES", "IDRV_GET_MAX_INDEXES", "IDRV_GET_MAX_SOURCES",
                           "IDRV_GET_MAX_DATABASES", "IDRV_GET_REDUNDANCY"}) {
    events.push_back(traced("received", name, "0x0", 0));
  }
  return events;
}

TEST_F(ConnectionTest, ConnectsDisconnectsAndGoesAcrossProcesses) {
  HostProcess hostProcess("12");
  ASSERT_NE(hostProcess.window(), nullptr);
  hostProcess.configure("set maxIndexes 999");
  hostProcess.configure("set redundancy 3");
  {
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.indexLimit, 999u);
    EXPECT_FALSE(client.disconnect());
    ASSERT_FALSE(client.connect(12, cc::ipcType::vek, 0));
  }
  const auto lines = hostProcess.stop();
  ASSERT_FALSE(lines.empty());
  // The client's window number as the host received it.
  const auto first = lines.front();
  const auto wParam =
      first.substr(first.find("wParam=") + 7, first.find(" lParam") - first.find("wParam=") - 7);

  Events expected{traced("received", "IDRV_REGISTER_WM", wParam, 12)};
  for (const auto& line : limitsAndRedundancy()) expected.push_back(line);
  expected.push_back(traced("received", "IDRV_UNREGISTER", "0x0", 12));
  expected.push_back(traced("received", "IDRV_REGISTER_VEK", wParam, 12));
  for (const auto& line : limitsAndRedundancy()) expected.push_back(line);
  expected.push_back(traced("received", "IDRV_UNREGISTER", "0x0", 12));
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(log.events(), (Events{"onConnected 12", "onRedundancyState 12 2", "onDisconnected 12",
                                  "onConnected 12", "onRedundancyState 12 2"}));
}

}  // namespace
}  // namespace client::testing
