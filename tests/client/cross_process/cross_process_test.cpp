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

// What a person typing at the host process reads: each refusal with its reason, after the
// lines before it, and help with the commands.
TEST(HostProcessTest, ARefusedLineSaysWhyAndHelpListsTheCommands) {
  HostProcess hostProcess("12");
  ASSERT_NE(hostProcess.window(), nullptr);
  const std::pair<const char*, const char*> refusals[] = {
      {"request tx 9", "rejected request tx 9: device 9 is not served here (serving 12)"},
      {"request tx 12", "rejected request tx 12: no infodriver registered for device 12"},
      {"set maxIndexes lots", R"(rejected set maxIndexes lots: "lots" is not a number)"},
      {"send copydata 0x1a", "rejected send copydata 0x1a: missing message"},
      {"frob", R"(rejected frob: unknown command "frob" (try "help"))"},
  };
  Events expected;
  for (const auto& [line, answer] : refusals) {
    hostProcess.command(line);
    expected.push_back(answer);
  }
  hostProcess.command("help");
  const auto lines = hostProcess.stop();
  ASSERT_GT(lines.size(), expected.size());
  EXPECT_EQ(Events(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(lines[expected.size()], "commands:");
  const auto listed = [&](const std::string& usage) {
    for (const auto& line : lines) {
      if (line.rfind("  " + usage, 0) == 0) return true;
    }
    return false;
  };
  for (const char* usage : {"set <answer> <number>", "request <tx|rx> <device>", "send <",
                            "record <window>", "help", "quit"}) {
    EXPECT_TRUE(listed(usage)) << usage;
  }
}

}  // namespace
}  // namespace client::testing
