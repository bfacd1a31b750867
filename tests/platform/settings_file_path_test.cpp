// Windows names files without regard to case: a settings path finds the directory and the file
// that exist under another spelling, and a new file keeps the spelling it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform.h"
#include "scratch_directory.h"
#include "settings_read.h"

namespace platform {
namespace {

using testing::readSetting;
using testing::readText;
using testing::ScratchDirectory;

std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(SettingsFilePathTest, NamesFilesWithoutRegardToCase) {
  const ScratchDirectory directory;
  std::filesystem::create_directory(directory.path() / "Config");
  // Backslashes make these Windows paths on every target.
  const auto spelt = [&](const char* folder, const char* file) {
    return directory.file(folder) + "\\" + file;
  };
  ASSERT_TRUE(writePrivateProfileString("S", "first", "1", spelt("CONFIG", "App.ini").c_str()));
  ASSERT_TRUE(writePrivateProfileString("S", "second", "2", spelt("config", "APP.INI").c_str()));
  EXPECT_EQ(entriesOf(directory.path()), std::vector<std::string>{"Config"});
  EXPECT_EQ(entriesOf(directory.path() / "Config"), std::vector<std::string>{"App.ini"});
  EXPECT_EQ(readText((directory.path() / "Config" / "App.ini").string()),
            "[S]\r\nfirst=1\r\nsecond=2\r\n");
  EXPECT_EQ(readSetting(spelt("cOnFiG", "app.ini"), "S", "first"), "1");
  EXPECT_EQ(privateProfileInt("S", "second", 0, spelt("CONFIG", "aPP.iNI").c_str()), 2u);
}

}  // namespace
}  // namespace platform
