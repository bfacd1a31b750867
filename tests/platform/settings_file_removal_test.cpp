// Writing no value removes a key, writing no key removes a section; and writing what a file
// already holds leaves it as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform.h"
#include "scratch_directory.h"
#include "under_wine.h"

namespace platform {
namespace {

using testing::readText;
using testing::ScratchDirectory;
using testing::writeText;

constexpr char removalFixture[] =
    "; kept comment\r\n"
    "[First]\r\n"
    "  Alpha = 1  \r\n"
    "beta=2\r\n"
    "\r\n"
    "[Second]\r\n"
    "; about gamma\r\n"
    "gamma=3\r\n"
    "[Third]\r\n"
    "delta=4\r\n";

struct RemovalCase {
  const char* what;
  const char* section;
  const char* key;
  const char* value;
  bool result;
  std::string expected;
  std::string expectedUnderWine;  // Wine writes the whole file anew from what it parsed
};

const RemovalCase removalCases[] = {
    {"a key", "First", "beta", nullptr, true,
     "; kept comment\r\n[First]\r\n  Alpha = 1  \r\n\r\n[Second]\r\n; about gamma\r\n"
     "gamma=3\r\n[Third]\r\ndelta=4\r\n",
     "; kept comment\r\n[First]\r\nAlpha=1\r\n[Second]\r\n; about gamma\r\n"
     "gamma=3\r\n[Third]\r\ndelta=4\r\n"},
    {"a key named in another case", "FIRST", "ALPHA", nullptr, true,
     "; kept comment\r\n[First]\r\nbeta=2\r\n\r\n[Second]\r\n; about gamma\r\n"
     "gamma=3\r\n[Third]\r\ndelta=4\r\n",
     "; kept comment\r\n[First]\r\nbeta=2\r\n[Second]\r\n; about gamma\r\n"
     "gamma=3\r\n[Third]\r\ndelta=4\r\n"},
    {"a section with its comments", "Second", nullptr, nullptr, true,
     "; kept comment\r\n[First]\r\n  Alpha = 1  \r\nbeta=2\r\n\r\n[Third]\r\ndelta=4\r\n",
     "; kept comment\r\n[First]\r\nAlpha=1\r\nbeta=2\r\n[Third]\r\ndelta=4\r\n"},
    {"a section, whatever the value", "third", nullptr, "ignored", true,
     "; kept comment\r\n[First]\r\n  Alpha = 1  \r\nbeta=2\r\n\r\n[Second]\r\n; about gamma\r\n"
     "gamma=3\r\n",
     "; kept comment\r\n[First]\r\nAlpha=1\r\nbeta=2\r\n[Second]\r\n; about gamma\r\n"
     "gamma=3\r\n"},
    {"no such key", "First", "omega", nullptr, true, removalFixture, removalFixture},
    {"no such section", "Fourth", nullptr, nullptr, true, removalFixture, removalFixture},
    {"a key of no such section", "Fourth", "beta", nullptr, true, removalFixture, removalFixture},
    {"no section", nullptr, "beta", "2", false, removalFixture, removalFixture},
};

TEST(SettingsFileRemovalTest, RemovesKeysAndSections) {
  for (const auto& c : removalCases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory directory;
    const auto file = directory.file("remove.ini");
    writeText(file, removalFixture);
    EXPECT_EQ(writePrivateProfileString(c.section, c.key, c.value, file.c_str()), c.result);
    EXPECT_EQ(readText(file), testing::underWine() ? c.expectedUnderWine : c.expected);
  }
}

// With nothing to remove there is nothing to write: no file is made.
TEST(SettingsFileRemovalTest, RemovingFromNoFileMakesNone) {
  const ScratchDirectory directory;
  const auto file = directory.file("absent.ini");
  EXPECT_TRUE(writePrivateProfileString("First", "beta", nullptr, file.c_str()));
  EXPECT_TRUE(writePrivateProfileString("First", nullptr, nullptr, file.c_str()));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A removed key reads as absent and can be written again, at the end of its section.
TEST(SettingsFileRemovalTest, ARemovedKeyIsGone) {
  const ScratchDirectory directory;
  const auto file = directory.file("remove.ini");
  writeText(file, removalFixture);
  ASSERT_TRUE(writePrivateProfileString("First", "alpha", nullptr, file.c_str()));
  char buffer[16];
  EXPECT_EQ(privateProfileString("First", "Alpha", "gone", buffer, sizeof buffer, file.c_str()),
            4u);
  EXPECT_STREQ(buffer, "gone");
  ASSERT_TRUE(writePrivateProfileString("Second", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(privateProfileString("Second", "gamma", "gone", buffer, sizeof buffer, file.c_str()),
            4u);
  ASSERT_TRUE(writePrivateProfileString("First", "Alpha", "back", file.c_str()));
  EXPECT_EQ(privateProfileString("First", "alpha", "", buffer, sizeof buffer, file.c_str()), 4u);
  EXPECT_STREQ(buffer, "back");
}

struct RewriteCase {
  const char* what;
  const char* section;
  const char* key;
  const char* value;
  std::string expected;
  std::string laterUnderWine;  // what Wine makes of the file from its second write on
};

// However a name is spelt, writing it again leaves the file as the first write made it; a key
// already in the file keeps the file's own spelling. Wine, writing the file anew from what it
// parsed, drops the blanks at the ends of the names it wrote the first time.
const RewriteCase rewriteCases[] = {
    {"a key with a blank at its end", "S", "k\t", "v", "[S]\r\nk\t=v\r\n", "[S]\r\nk\t=v\r\n"},
    {"blanks around every name", " S\t", "\tk ", " v\t", "[S\t]\r\nk =v\t\r\n", "[S]\r\nk=v\t\r\n"},
    {"a value with '=' and quotes", "S", "k", "\"a=b\"", "[S]\r\nk=\"a=b\"\r\n",
     "[S]\r\nk=\"a=b\"\r\n"},
};

TEST(SettingsFileRewriteTest, WritingAgainChangesNothing) {
  for (const auto& c : rewriteCases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory directory;
    const auto file = directory.file("again.ini");
    for (int write = 1; write <= 3; ++write) {
      SCOPED_TRACE("write " + std::to_string(write));
      ASSERT_TRUE(writePrivateProfileString(c.section, c.key, c.value, file.c_str()));
      EXPECT_EQ(readText(file), write > 1 && testing::underWine() ? c.laterUnderWine : c.expected);
    }
  }
}

TEST(SettingsFileRewriteTest, AKeyKeepsTheSpellingOfTheFile) {
  const ScratchDirectory directory;
  const auto file = directory.file("again.ini");
  writeText(file, removalFixture);
  ASSERT_TRUE(writePrivateProfileString("first", "ALPHA", "10", file.c_str()));
  ASSERT_TRUE(writePrivateProfileString("first", "alpha", "10", file.c_str()));
  EXPECT_EQ(readText(file),
            testing::underWine()
                ? "; kept comment\r\n[First]\r\nAlpha=10\r\nbeta=2\r\n[Second]\r\n; about gamma\r\n"
                  "gamma=3\r\n[Third]\r\ndelta=4\r\n"
                : "; kept comment\r\n[First]\r\n  Alpha =10\r\nbeta=2\r\n\r\n[Second]\r\n"
                  "; about gamma\r\ngamma=3\r\n[Third]\r\ndelta=4\r\n");
}

}  // namespace
}  // namespace platform
