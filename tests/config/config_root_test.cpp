#include <gtest/gtest.h>

#include <string>

#include "ccConfig.h"
#include "config_case.h"

namespace config::testing {
namespace {

struct RootCase {
  const char* what;
  Variables variables;
  MaybeText configFile;
  std::string expectedRoot;
  bool environmentRoot;
  bool configPathSetting;
};

const std::string longPath = "d:\\" + std::string(296, 'p') + "\\end";

// The roots are only named, never opened, so drives that do not exist serve as well as any.
const RootCase rootCases[] = {
    {"the environment layout",
     {.ccRoot = "d:\\ctl", .ccSystem = "sys1"},
     {},
     "d:\\ctl\\sys1\\config",
     true,
     false},
    {"the environment layout joins without looking at separators",
     {.ccRoot = "d:\\ctl\\", .ccSystem = "sys1\\"},
     {},
     "d:\\ctl\\\\sys1\\\\config",
     true,
     false},
    {"the environment layout wins over ConfigPath",
     {.ccRoot = "d:\\ctl", .ccSystem = "sys1"},
     configPath("d:\\cfg"),
     "d:\\ctl\\sys1\\config",
     true,
     false},
    {"CC_ROOT without CC_SYSTEM",
     {.ccRoot = "d:\\ctl"},
     configPath("d:\\cfg"),
     "d:\\cfg",
     false,
     true},
    {"CC_ROOT with an empty CC_SYSTEM",
     {.ccRoot = "d:\\ctl", .ccSystem = ""},
     configPath("d:\\cfg"),
     "d:\\cfg",
     false,
     true},
    {"an empty CC_ROOT",
     {.ccRoot = "", .ccSystem = "sys1"},
     configPath("d:\\cfg"),
     "d:\\cfg",
     false,
     true},
    {"CC_SYSTEM alone", {.ccSystem = "sys1"}, configPath("d:\\cfg"), "d:\\cfg", false, true},
    {"ConfigPath as stored", {}, configPath("d:\\cfg\\"), "d:\\cfg\\", false, true},
    {"ConfigPath of 259 characters",
     {},
     configPath(longPath.substr(0, 259)),
     longPath.substr(0, 259),
     false,
     true},
    {"ConfigPath of 260 characters",
     {},
     configPath(longPath.substr(0, 260)),
     longPath.substr(0, 259),
     false,
     true},
    {"a longer ConfigPath", {}, configPath(longPath), longPath.substr(0, 259), false, true},
    {"an empty ConfigPath falls back to WINDIR",
     {.windir = "e:\\win"},
     configPath(""),
     "e:\\win",
     false,
     false},
    {"ConfigPath in another section",
     {.windir = "e:\\win"},
     "[Other]\r\nConfigPath=d:\\cfg\r\n",
     "e:\\win",
     false,
     false},
    {"another key in the section",
     {.windir = "e:\\win"},
     "[Config]\r\nPath=d:\\cfg\r\n",
     "e:\\win",
     false,
     false},
    {"no zelt_config.ini: WINDIR as it stands",
     {.windir = "e:\\win\\"},
     {},
     "e:\\win\\",
     false,
     false},
    // Values of any length come out whole, at the edge of what a lookup keeps on its stack too.
    {"a CC_ROOT of 259 characters",
     {.ccRoot = longPath.substr(0, 259), .ccSystem = "sys1"},
     {},
     longPath.substr(0, 259) + "\\sys1\\config",
     true,
     false},
    {"a CC_ROOT of 260 characters",
     {.ccRoot = longPath.substr(0, 260), .ccSystem = "sys1"},
     {},
     longPath.substr(0, 260) + "\\sys1\\config",
     true,
     false},
    {"a longer CC_SYSTEM",
     {.ccRoot = "d:\\ctl", .ccSystem = longPath},
     {},
     "d:\\ctl\\" + longPath + "\\config",
     true,
     false},
    {"a longer WINDIR", {.windir = longPath}, {}, longPath, false, false},
    {"an empty WINDIR", {.windir = ""}, {}, "", false, false},
    {"no WINDIR", {.windir = {}}, {}, "", false, false},
};

TEST(ConfigRootTest, ComesFromTheFirstPlaceThatGivesOne) {
  for (const auto& c : rootCases) {
    SCOPED_TRACE(c.what);
    const ConfigCase world(c.variables, c.configFile);
    EXPECT_EQ(ccConfig::configRoot(), c.expectedRoot);
    EXPECT_EQ(ccConfig::usesEnvironmentRoot(), c.environmentRoot);
    EXPECT_EQ(ccConfig::usesConfigPathSetting(), c.configPathSetting);
  }
}

TEST(ConfigRootTest, IsReadAfreshAtEveryCall) {
  const ConfigCase world({.windir = "e:\\win"}, configPath("d:\\first"));
  EXPECT_EQ(ccConfig::configRoot(), "d:\\first");
  platform::writePrivateProfileString("Config", "ConfigPath", "d:\\second", "c:\\zelt_config.ini");
  EXPECT_EQ(ccConfig::configRoot(), "d:\\second");
  platform::setEnvironmentVariable("CC_ROOT", "d:\\ctl");
  platform::setEnvironmentVariable("CC_SYSTEM", "sys2");
  EXPECT_EQ(ccConfig::configRoot(), "d:\\ctl\\sys2\\config");
}

}  // namespace
}  // namespace config::testing
