#include "own_configuration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ccConfig.h"
#include "platform.h"

namespace support::testing {
namespace {

using platform::testing::readText;
using platform::testing::writeText;
using MaybeText = std::optional<std::string>;

constexpr const char* variableNames[] = {"CC_ROOT", "CC_SYSTEM", "CC_WORKSTATION", "WINDIR"};

// A caller's configuration, as a developer's machine may hold one: where each setting is, in
// the directory `@` of an outer OwnConfiguration that stands for the machine.
struct CallersWorld {
  const char* what;
  MaybeText ccRoot;
  MaybeText ccSystem;
  MaybeText ccWorkstation;
  MaybeText configPath;  // nothing: no c:\zelt_config.ini
  std::int32_t workstation;
};

const CallersWorld callersWorlds[] = {
    {"the environment layout", "@ctl", "sys1", "77", {}, 77},
    {"ConfigPath in c:\\zelt_config.ini", {}, {}, {}, "@cfg", 78},
    {"WINDIR", {}, {}, {}, {}, 79},
};

std::string inMachine(const OwnConfiguration& machine, const std::string& text) {
  return machine.directory().string() + '/' + text.substr(1);
}

// Builds the world on the machine: the variables, the files, and a pivo.ini with the world's
// number wherever the lookup may read one.
void build(const OwnConfiguration& machine, const CallersWorld& world) {
  platform::setEnvironmentVariable("CC_ROOT",
                                   world.ccRoot ? inMachine(machine, *world.ccRoot) : MaybeText{});
  platform::setEnvironmentVariable("CC_SYSTEM", world.ccSystem);
  platform::setEnvironmentVariable("CC_WORKSTATION", world.ccWorkstation);
  if (world.configPath) {
    writeText(machine.configFile(),
              "[Config]\r\nConfigPath=" + inMachine(machine, *world.configPath) + "\r\n");
    std::filesystem::create_directory(inMachine(machine, *world.configPath));
    writeText(inMachine(machine, *world.configPath) + "/pivo.ini",
              "[Network]\r\nWorkstation=" + std::to_string(world.workstation) + "\r\n");
  }
  writeText(machine.windowsDirectory() + "/pivo.ini",
            "[Network]\r\nWorkstation=" + std::to_string(world.workstation) + "\r\n");
}

// What a test can see of the configuration.
struct Snapshot {
  std::vector<MaybeText> variables;
  MaybeText configFile;
  std::string configRoot;
  std::int32_t workstation;
};

Snapshot snapshot(const std::string& configFile) {
  Snapshot taken;
  for (const char* name : variableNames) {
    taken.variables.push_back(platform::environmentVariable(name));
  }
  if (std::filesystem::exists(configFile)) taken.configFile = readText(configFile);
  taken.configRoot = ccConfig::configRoot();
  taken.workstation = ccConfig::workstationNumber();
  return taken;
}

void expectSame(const Snapshot& actual, const Snapshot& expected) {
  EXPECT_EQ(actual.variables, expected.variables);
  EXPECT_EQ(actual.configFile, expected.configFile);
  EXPECT_EQ(actual.configRoot, expected.configRoot);
  EXPECT_EQ(actual.workstation, expected.workstation);
}

TEST(OwnConfigurationTest, HidesTheCallersConfigurationAndPutsItBack) {
  for (const auto& world : callersWorlds) {
    SCOPED_TRACE(world.what);
    const OwnConfiguration machine;
    build(machine, world);
    const auto before = snapshot(machine.configFile());
    // The world is in force, so that a lookup that saw it would give its number.
    ASSERT_EQ(before.workstation, world.workstation);
    {
      const OwnConfiguration own;
      EXPECT_EQ(platform::environmentVariable("CC_ROOT"), std::nullopt);
      EXPECT_EQ(platform::environmentVariable("CC_SYSTEM"), std::nullopt);
      EXPECT_EQ(platform::environmentVariable("CC_WORKSTATION"), std::nullopt);
      EXPECT_EQ(platform::environmentVariable("WINDIR"), own.windowsDirectory());
      EXPECT_TRUE(std::filesystem::is_directory(own.windowsDirectory()));
      EXPECT_FALSE(std::filesystem::exists(own.configFile()));
      EXPECT_FALSE(ccConfig::usesEnvironmentRoot());
      EXPECT_FALSE(ccConfig::usesConfigPathSetting());
      EXPECT_EQ(ccConfig::configRoot(), own.windowsDirectory());
      EXPECT_EQ(ccConfig::workstationNumber(), 0);
    }
    expectSame(snapshot(machine.configFile()), before);
  }
}

// CTest starts this binary in an environment such as a developer's may hold, WINDIR in three
// spellings included (tests/CMakeLists.txt): a case that removes WINDIR must find it gone.
TEST(OwnConfigurationTest, LeavesNoSpellingOfAVariableBehind) {
  ASSERT_EQ(platform::environmentVariable("CC_WORKSTATION"), "4242")
      << "run by CTest, which gives this binary the environment of a developer's machine";
  const OwnConfiguration own;
  platform::setEnvironmentVariable("WINDIR", std::nullopt);
  EXPECT_EQ(platform::environmentVariable("WINDIR"), std::nullopt);
  EXPECT_EQ(ccConfig::configRoot(), "");
}

// What a test writes into its own configuration is what the lookups read, and it goes with the
// test.
TEST(OwnConfigurationTest, IsWhatTheLookupsRead) {
  std::filesystem::path directory;
  {
    const OwnConfiguration own;
    directory = own.directory();
    writeText(own.windowsDirectory() + "/mirnat.ini", "[System]\r\nWorkstation=5\r\n");
    EXPECT_EQ(ccConfig::workstationNumber(), 5);
    writeText(own.configFile(), "[Config]\r\nConfigPath=d:\\cfg\r\n");
    EXPECT_EQ(ccConfig::configRoot(), "d:\\cfg");
  }
  EXPECT_FALSE(std::filesystem::exists(directory));
}

}  // namespace
}  // namespace support::testing
