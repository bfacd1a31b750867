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
