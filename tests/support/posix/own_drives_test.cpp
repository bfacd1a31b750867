#include <gtest/gtest.h>

#include <string>

#include "own_configuration.h"
#include "posix/stand_in.h"

namespace support::testing {
namespace {

bool isInside(const std::string& path, const std::filesystem::path& directory) {
  const auto relative = std::filesystem::path(path).lexically_relative(directory);
  return !relative.empty() && *relative.begin() != "..";
}

// Every drive letter, not only c: a configuration may name any drive, and none may lead to a
// file of the machine's.
TEST(OwnDrivesTest, EveryDriveLiesInTheTestsDirectory) {
  std::string before[26];
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    before[letter - 'a'] = platform::posix::driveRoot(letter);
  }
  {
    const OwnConfiguration own;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      SCOPED_TRACE(letter);
      EXPECT_TRUE(isInside(platform::posix::posixPath(std::string(1, letter) + ":\\x.ini"),
                           own.directory()));
    }
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    EXPECT_EQ(platform::posix::driveRoot(letter), before[letter - 'a']) << letter;
  }
}

}  // namespace
}  // namespace support::testing
