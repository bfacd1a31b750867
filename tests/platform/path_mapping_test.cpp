#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform.h"
#include "posix/stand_in.h"
#include "scratch_directory.h"

namespace platform::posix {
namespace {

using testing::readText;
using testing::ScratchDirectory;
using testing::writeText;

// Moves a drive for one test and puts it back where it was afterwards.
class DriveRootOverride {
 public:
  DriveRootOverride(char letter, const std::string& root)
      : letter_(letter), previous_(driveRoot(letter)) {
    setDriveRoot(letter, root);
  }
  ~DriveRootOverride() { setDriveRoot(letter_, previous_); }
  DriveRootOverride(const DriveRootOverride&) = delete;
  DriveRootOverride& operator=(const DriveRootOverride&) = delete;

 private:
  char letter_;
  std::string previous_;
};

TEST(PathMappingTest, DrivesStartUnderOneDirectory) {
  EXPECT_EQ(driveRoot('d'), "/var/lib/zelt/drive_d");
  EXPECT_EQ(driveRoot('D'), "/var/lib/zelt/drive_d");
  EXPECT_EQ(posixPath("d:\\data\\app.ini"), "/var/lib/zelt/drive_d/data/app.ini");
}

struct PathCase {
  const char* windowsPath;
  const char* expected;
};

const PathCase pathCases[] = {
    {"x:\\dir\\File.INI", "/srv/x/dir/File.INI"},
    {"X:\\dir\\file.ini", "/srv/x/dir/file.ini"},
    {"x:/dir\\file.ini", "/srv/x/dir/file.ini"},
    {"x:dir\\file.ini", "/srv/x/dir/file.ini"},
    {"x:\\", "/srv/x"},
    // A root given with a slash at its end takes no second one.
    {"y:\\file.ini", "/srv/y/file.ini"},
    // No drive: the system drive; no directory at all: the Windows directory.
    {"\\dir\\file.ini", "/srv/c/dir/file.ini"},
    {"file.ini", "/srv/c/windows/file.ini"},
    // Relative Windows paths stay relative; forward slashes alone mean a POSIX path already.
    {"dir\\file.ini", "dir/file.ini"},
    {"/etc/zelt/file.ini", "/etc/zelt/file.ini"},
    {"dir/file.ini", "dir/file.ini"},
};

TEST(PathMappingTest, WindowsPathsLandUnderTheirDriveRoots) {
  const DriveRootOverride c('C', "/srv/c");
  const DriveRootOverride x('x', "/srv/x");
  const DriveRootOverride y('y', "/srv/y/");
  for (const auto& path : pathCases) {
    EXPECT_EQ(posixPath(path.windowsPath), path.expected) << path.windowsPath;
  }
}

// Below the drive root each part of a Windows path names what exists without regard to case:
// the spelling given when it exists, else the first in byte order that differs only in case;
// what does not exist keeps the spelling given.
TEST(PathMappingTest, PartsNameWhatExistsWithoutRegardToCase) {
  const ScratchDirectory directory;
  const auto root = directory.path();
  for (const char* folder : {"Config/Sub", "Twice/one", "Twice/ONE", "Tie/Ab", "Tie/aB"}) {
    std::filesystem::create_directories(root / folder);
  }
  writeText((root / "Config/Sub/x.ini").string(), "");
  const DriveRootOverride c('c', root.string());
  const struct {
    const char* windowsPath;
    const char* expected;
  } cases[] = {
      {"c:\\CONFIG\\SUB\\X.INI", "Config/Sub/x.ini"},
      {"c:\\config\\sub", "Config/Sub"},
      {"c:\\Config\\New\\Y.ini", "Config/New/Y.ini"},
      {"c:\\Config\\New\\SUB", "Config/New/SUB"},
      {"c:\\config\\sub\\..\\SUB\\x.INI", "Config/Sub/../Sub/x.ini"},
      {"c:\\twice\\one", "Twice/one"},
      {"c:\\twice\\ONE", "Twice/ONE"},
      {"c:\\TIE\\ab", "Tie/Ab"},
      {"c:\\config\\\\sub\\", "Config/Sub"},
      // The folders spelt as on disk, the last part not.
      {"c:\\Config\\Sub\\X.INI", "Config/Sub/x.ini"},
      {"c:\\Config\\Sub\\none.ini", "Config/Sub/none.ini"},
      {"c:\\Config\\Sub\\X.INI\\", "Config/Sub/x.ini"},
      {"c:\\Config\\Sub\\..", "Config/Sub/.."},
      {"c:\\Twice\\one", "Twice/one"},
      {"c:\\Tie\\AB", "Tie/Ab"},
      {"c:\\Config/Sub\\X.ini", "Config/Sub/x.ini"},
  };
  for (const auto& path : cases) {
    EXPECT_EQ(posixPath(path.windowsPath), (root / path.expected).string()) << path.windowsPath;
  }
}

// A POSIX path is taken as it is, case and all.
TEST(PathMappingTest, PosixPathsKeepTheirCase) {
  const ScratchDirectory directory;
  std::filesystem::create_directory(directory.path() / "Config");
  const auto spelt = (directory.path() / "CONFIG" / "x.ini").string();
  EXPECT_EQ(posixPath(spelt), spelt);
}

// The settings operations reach their files through the same mapping.
TEST(PathMappingTest, SettingsFilesFollowTheMapping) {
  const ScratchDirectory directory;
  const DriveRootOverride c('c', directory.path().string());
  std::filesystem::create_directory(directory.path() / "windows");
  ASSERT_TRUE(writePrivateProfileString("Section", "Key", "bare", "app.ini"));
  ASSERT_TRUE(writePrivateProfileString("Section", "Other", "drive", "C:\\windows\\app.ini"));
  EXPECT_EQ(readText(directory.file("windows/app.ini")),
            "[Section]\r\nKey=bare\r\nOther=drive\r\n");
  EXPECT_EQ(privateProfileInt("Section", "Missing", 5, "\\windows\\app.ini"), 5u);
  char buffer[16];
  EXPECT_EQ(privateProfileString("Section", "Key", "", buffer, sizeof buffer, "\\windows\\app.ini"),
            4u);
  EXPECT_STREQ(buffer, "bare");
}

}  // namespace
}  // namespace platform::posix
