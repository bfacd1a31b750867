#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ccConfig.h"
#include "config_case.h"

namespace config::testing {
namespace {

// The environment layout of these cases has its root at @\ctl\sys1\config; outside it the root
// is @\windows (WINDIR) or @\cfg (ConfigPath).
const Variables layout{.ccRoot = "@\\ctl", .ccSystem = "sys1"};

const std::string longWorkstation = "12" + std::string(300, ' ');

Variables layoutWith(const char* workstation) {
  auto variables = layout;
  variables.ccWorkstation = workstation;
  return variables;
}

constexpr const char* doubledSystemFile = "ctl\\sys1\\config\\config\\system\\zelt_system.ini";

// A number of its own in every file the lookup might read, so that a result names its file.
const std::vector<Setting> everyFile = {
    {doubledSystemFile, "Network", "Workstation", "91"},
    {"ctl\\sys1\\config\\pivo.ini", "Network", "Workstation", "92"},
    {"ctl\\sys1\\config\\mirnat.ini", "System", "Workstation", "93"},
    {"windows\\pivo.ini", "Network", "Workstation", "94"},
    {"windows\\mirnat.ini", "System", "Workstation", "95"},
};

struct WorkstationCase {
  const char* what;
  Variables variables;
  MaybeText configFile;
  std::vector<Setting> settings;
  std::int32_t expected;
};

const WorkstationCase workstationCases[] = {
    // CC_WORKSTATION, when the layout is in force, is the whole answer.
    {"CC_WORKSTATION", layoutWith("12"), {}, everyFile, 12},
    {"an empty CC_WORKSTATION", layoutWith(""), {}, everyFile, 0},
    {"CC_WORKSTATION with text after the number", layoutWith("7abc"), {}, everyFile, 7},
    {"CC_WORKSTATION with no number", layoutWith("abc"), {}, everyFile, 0},
    {"CC_WORKSTATION with blanks and a sign", layoutWith("  -4"), {}, everyFile, -4},
    {"CC_WORKSTATION above the 32-bit range", layoutWith("99999999999"), {}, everyFile, 2147483647},
    {"a CC_WORKSTATION longer than a path", layoutWith(longWorkstation.c_str()), {}, everyFile, 12},
    {"CC_WORKSTATION below the 32-bit range",
     layoutWith("-99999999999"),
     {},
     everyFile,
     -2147483647 - 1},
    // Without the layout CC_WORKSTATION counts for nothing.
    {"CC_WORKSTATION without CC_SYSTEM",
     {.ccRoot = "@\\ctl", .ccWorkstation = "12"},
     {},
     everyFile,
     94},
    {"CC_WORKSTATION with an empty CC_ROOT",
     {.ccRoot = "", .ccSystem = "sys1", .ccWorkstation = "12"},
     {},
     everyFile,
     94},
    {"CC_WORKSTATION with an empty CC_SYSTEM",
     {.ccRoot = "@\\ctl", .ccSystem = "", .ccWorkstation = "12"},
     {},
     everyFile,
     94},
    // The layout's own file lies under a doubled config directory.
    {"zelt_system.ini", layout, {}, everyFile, 91},
    {"zelt_system.ini under the single config directory is not read",
     layout,
     {},
     {{"ctl\\sys1\\config\\system\\zelt_system.ini", "Network", "Workstation", "5"},
      {"ctl\\sys1\\config\\pivo.ini", "Network", "Workstation", "6"}},
     6},
    {"0 in zelt_system.ini goes on to pivo.ini",
     layout,
     {},
     {{doubledSystemFile, "Network", "Workstation", "0"},
      {"ctl\\sys1\\config\\pivo.ini", "Network", "Workstation", "6"}},
     6},
    {"then to mirnat.ini, all under the layout's root",
     layout,
     {},
     {{doubledSystemFile, "Network", "Workstation", "0"},
      {"ctl\\sys1\\config\\mirnat.ini", "System", "Workstation", "7"},
      {"windows\\pivo.ini", "Network", "Workstation", "94"}},
     7},
    {"the layout wins over ConfigPath",
     layout,
     configPath("@\\cfg"),
     {{"cfg\\pivo.ini", "Network", "Workstation", "8"},
      {"ctl\\sys1\\config\\pivo.ini", "Network", "Workstation", "6"}},
     6},
    {"zelt_system.ini is not read outside the layout",
     {},
     {},
     {{"windows\\config\\system\\zelt_system.ini", "Network", "Workstation", "5"}},
     0},
    // Outside the layout: pivo.ini, then mirnat.ini, under ConfigPath or WINDIR.
    {"pivo.ini under ConfigPath",
     {},
     configPath("@\\cfg"),
     {{"cfg\\pivo.ini", "Network", "Workstation", "8"},
      {"windows\\pivo.ini", "Network", "Workstation", "94"}},
     8},
    {"mirnat.ini under ConfigPath",
     {},
     configPath("@\\cfg"),
     {{"cfg\\mirnat.ini", "System", "Workstation", "9"},
      {"windows\\pivo.ini", "Network", "Workstation", "94"}},
     9},
    {"an empty ConfigPath leaves WINDIR", {}, configPath(""), everyFile, 94},
    {"0 in pivo.ini goes on to mirnat.ini",
     {},
     {},
     {{"windows\\pivo.ini", "Network", "Workstation", "0"},
      {"windows\\mirnat.ini", "System", "Workstation", "9"}},
     9},
    {"a value that is no number goes on too",
     {},
     {},
     {{"windows\\pivo.ini", "Network", "Workstation", "none"},
      {"windows\\mirnat.ini", "System", "Workstation", "9"}},
     9},
    {"each file has its own section",
     {},
     {},
     {{"windows\\pivo.ini", "System", "Workstation", "3"},
      {"windows\\mirnat.ini", "Network", "Workstation", "4"}},
     0},
    {"a number out of the workstation range is returned as read",
     {},
     {},
     {{"windows\\pivo.ini", "Network", "Workstation", "70000"}},
     70000},
    {"nothing anywhere", {}, {}, {}, 0},
};

TEST(WorkstationNumberTest, ComesFromTheFirstPlaceThatGivesOne) {
  for (const auto& c : workstationCases) {
    SCOPED_TRACE(c.what);
    const ConfigCase world(c.variables, c.configFile);
    world.write(c.settings);
    EXPECT_EQ(ccConfig::workstationNumber(), c.expected);
  }
}

TEST(WorkstationNumberTest, IsReadAfreshAtEveryCall) {
  const ConfigCase world({}, {});
  world.write({{"windows\\pivo.ini", "Network", "Workstation", "3"}});
  EXPECT_EQ(ccConfig::workstationNumber(), 3);
  world.write({{"windows\\mirnat.ini", "System", "Workstation", "4"}});
  std::filesystem::remove(world.file("windows\\pivo.ini"));
  EXPECT_EQ(ccConfig::workstationNumber(), 4);
}

}  // namespace
}  // namespace config::testing
