// How often a lookup opens each settings file: once per file it reads, and never a file that
// the step it stops at does not need; a second call reads them all again, as an edit between
// the two could have changed any of them.
#include "file_opens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccConfig.h"
#include "ccInfodriver.h"
#include "config_case.h"
#include "host_emulator.h"
#include "host_messages.h"
#include "installed_libraries.h"
#include "silent_callback.h"

namespace config::testing {
namespace {

using Names = std::vector<std::string>;

const Variables layout{.ccRoot = "@\\ctl", .ccSystem = "sys1"};

struct OpensCase {
  const char* what;
  Variables variables;
  MaybeText configFile;
  std::vector<Setting> settings;
  std::int32_t expected;
  Names opened;
};

const OpensCase opensCases[] = {
    {"CC_WORKSTATION opens nothing",
     {.ccRoot = "@\\ctl", .ccSystem = "sys1", .ccWorkstation = "12"},
     configPath("@\\cfg"),
     {{"cfg\\pivo.ini", "Network", "Workstation", "8"}},
     12,
     {}},
    {"the layout's own file, when it gives the number",
     layout,
     configPath("@\\cfg"),
     {{"ctl\\sys1\\config\\config\\system\\zelt_system.ini", "Network", "Workstation", "5"}},
     5,
     {"zelt_system.ini"}},
    {"the layout with no file at all",
     layout,
     {},
     {},
     0,
     {"zelt_system.ini", "pivo.ini", "mirnat.ini"}},
    {"ConfigPath, then pivo.ini under it",
     {},
     configPath("@\\cfg"),
     {{"cfg\\pivo.ini", "Network", "Workstation", "8"}},
     8,
     {"zelt_config.ini", "pivo.ini"}},
    {"ConfigPath, then both files under it",
     {},
     configPath("@\\cfg"),
     {{"cfg\\mirnat.ini", "System", "Workstation", "9"}},
     9,
     {"zelt_config.ini", "pivo.ini", "mirnat.ini"}},
    {"no c:\\zelt_config.ini: the files under WINDIR",
     {},
     {},
     {{"windows\\pivo.ini", "Network", "Workstation", "0"},
      {"windows\\mirnat.ini", "System", "Workstation", "4"}},
     4,
     {"zelt_config.ini", "pivo.ini", "mirnat.ini"}},
    {"nothing anywhere", {}, {}, {}, 0, {"zelt_config.ini", "pivo.ini", "mirnat.ini"}},
};

TEST(FileOpensTest, EachSettingsFileOnceForEachLookup) {
  for (const auto& c : opensCases) {
    SCOPED_TRACE(c.what);
    const ConfigCase world(c.variables, c.configFile);
    world.write(c.settings);
    for (int call = 1; call <= 2; ++call) {
      SCOPED_TRACE("call " + std::to_string(call));
      const FileOpens opens;
      EXPECT_EQ(ccConfig::workstationNumber(), c.expected);
      EXPECT_EQ(opens.names(), c.opened);
    }
  }
}

TEST(FileOpensTest, ConfigRootOpensTheConfigPathFileOnce) {
  const ConfigCase world({}, configPath("@\\cfg"));
  const FileOpens opens;
  EXPECT_EQ(ccConfig::configRoot(), world.expand("@\\cfg"));
  EXPECT_EQ(opens.names(), Names{"zelt_config.ini"});
}

std::vector<std::string> linesReceived(const host::HostEmulator& host) {
  std::vector<std::string> lines;
  for (const auto& entry : host.trace().entries()) {
    if (entry.direction == host::Direction::received &&
        entry.id == hostlink::IDRV_CLIENT_MESSAGE_OUT) {
      lines.push_back(entry.text);
    }
  }
  return lines;
}

// The sender asks for the number at every message; the files it reads are those of the lookup,
// each once, on both routes.
TEST(FileOpensTest, EachClientMessageOpensEachFileItReadsOnce) {
  const ConfigCase world({}, configPath("@\\cfg"));
  world.write({{"cfg\\pivo.ini", "Network", "Workstation", "8"}});
  host::installHostLibraries();
  const auto previousSink = platform::setDebugOutputSink([](const std::string&) {});
  for (const auto route : {cc::ipcType::wm, cc::ipcType::vek}) {
    SCOPED_TRACE(route == cc::ipcType::wm ? "copy-data route" : "interface route");
    host::HostEmulator host{{12}};
    SilentCallback callback;
    ccInfodriver client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, route, 0));
    for (int call = 1; call <= 2; ++call) {
      SCOPED_TRACE("message " + std::to_string(call));
      host.trace().clear();
      const FileOpens opens;
      client.clientMessage(3, 12, "hello", "h1", "r1");
      EXPECT_EQ(opens.names(), (Names{"zelt_config.ini", "pivo.ini"}));
      EXPECT_EQ(linesReceived(host), Names{"NS 12 8 'hello' 3 h1 r1"});
    }
  }
  platform::setDebugOutputSink(previousSink);
}

}  // namespace
}  // namespace config::testing
