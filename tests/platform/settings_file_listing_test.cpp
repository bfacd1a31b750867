// Reading with no section lists the file's section names, and with no key the names of a
// section's keys: each name followed by a NUL and the last by a second one, as applications
// enumerate a configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform.h"
#include "scratch_directory.h"
#include "under_wine.h"

namespace platform {
namespace {

using namespace std::string_literals;
using testing::ScratchDirectory;
using testing::writeText;

constexpr char listingFixture[] =
    "top=0\r\n"
    "[one]\r\n"
    "a=1\r\n"
    " b = 2 \r\n"
    ";c=3\r\n"
    "no equals sign\r\n"
    "=empty name\r\n"
    "A=again\r\n"
    "\r\n"
    "[two]\r\n"
    "x=9\r\n"
    "[ONE]\r\n"
    "z=7\r\n"
    "[]\r\n"
    "e=8\r\n"
    "[ three ]\r\n";

constexpr unsigned bufferSize = 64;

// What a read wrote into a buffer of '#', up to the last byte it changed.
std::string written(const std::vector<char>& buffer) {
  const std::string text(buffer.begin(), buffer.end());
  const auto end = text.find_last_not_of('#');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

struct ListCase {
  const char* what;
  const char* section;
  const char* key;
  const char* defaultValue;
  unsigned result;
  std::string written;  // every byte the call writes
  bool fileExists = true;
};

// Every header counts, as often as it stands there, but the keys before the first one and a
// header "[]" do not; a section's keys are those of its first header, comments left out and
// lines without '=' too, names that are empty not. A section without keys, or none at all,
// gives the default, as one text.
const ListCase listCases[] = {
    {"sections", nullptr, nullptr, "dflt", 18, "one\0two\0ONE\0three\0\0"s},
    {"sections, whatever the key", nullptr, "a", "dflt", 18, "one\0two\0ONE\0three\0\0"s},
    {"keys", "one", nullptr, "dflt", 7, "a\0b\0\0A\0\0"s},
    {"keys, whatever the case", "ONE", nullptr, "dflt", 7, "a\0b\0\0A\0\0"s},
    {"one key", "two", nullptr, "dflt", 2, "x\0\0"s},
    {"keys before any section", "", nullptr, "dflt", 4, "top\0\0"s},
    {"a section without keys", "three", nullptr, "dflt", 4, "dflt\0"s},
    {"no such section", "four", nullptr, "dflt", 4, "dflt\0"s},
    {"no such section, no default", "four", nullptr, nullptr, 0, "\0"s},
    {"sections of no file", nullptr, nullptr, "dflt", 0, "\0"s, false},
    {"keys of no file", "one", nullptr, "dflt", 4, "dflt\0"s, false},
};

class SettingsFileListingTest : public ::testing::Test {
 protected:
  void SetUp() override { writeText(directory_.file("list.ini"), listingFixture); }

  std::string file(bool exists) const {
    return directory_.file(exists ? "list.ini" : "absent.ini");
  }

  ScratchDirectory directory_;
};

TEST_F(SettingsFileListingTest, ListsNamesAsWindowsDoes) {
  for (const auto& c : listCases) {
    SCOPED_TRACE(c.what);
    std::vector<char> buffer(bufferSize, '#');
    EXPECT_EQ(privateProfileString(c.section, c.key, c.defaultValue, buffer.data(), bufferSize,
                                   file(c.fileExists).c_str()),
              c.result);
    EXPECT_EQ(written(buffer), c.written);
  }
}

struct TooSmallCase {
  const char* section;
  unsigned size;
  unsigned result;
  std::string written;
  unsigned resultUnderWine;
  std::string writtenUnderWine;
};

// A list that does not fit is cut two places short of the buffer's end, where its two NULs go,
// and the result is the size less two. Wine 8 writes only the first of those NULs, takes a
// buffer that the list fills to its last byte for too small, and lists a section's keys into a
// buffer of two as if the section had none.
const TooSmallCase tooSmallCases[] = {
    {nullptr, 0, 0, "", 0, ""},
    {nullptr, 1, 0, "\0"s, 0, "\0"s},
    {nullptr, 2, 0, "\0\0"s, 0, "\0"s},
    {nullptr, 3, 1, "o\0\0"s, 1, "o\0"s},
    {nullptr, 6, 4, "one\0\0\0"s, 4, "one\0\0"s},
    {nullptr, 7, 5, "one\0t\0\0"s, 5, "one\0t\0"s},
    {nullptr, 19, 18, "one\0two\0ONE\0three\0\0"s, 17, "one\0two\0ONE\0three\0"s},
    {nullptr, 20, 18, "one\0two\0ONE\0three\0\0"s, 18, "one\0two\0ONE\0three\0\0"s},
    {"one", 2, 0, "\0\0"s, 1, "d\0"s},
    {"one", 3, 1, "a\0\0"s, 1, "a\0"s},
    {"one", 5, 3, "a\0b\0\0"s, 3, "a\0b\0"s},
    {"one", 8, 7, "a\0b\0\0A\0\0"s, 6, "a\0b\0\0A\0"s},
};

TEST_F(SettingsFileListingTest, CutsAListToTheBuffer) {
  for (const auto& c : tooSmallCases) {
    SCOPED_TRACE(std::string(c.section ? c.section : "sections") + " in " + std::to_string(c.size));
    std::vector<char> buffer(bufferSize, '#');
    const bool wine = testing::underWine();
    EXPECT_EQ(
        privateProfileString(c.section, nullptr, "dflt", buffer.data(), c.size, file(true).c_str()),
        wine ? c.resultUnderWine : c.result);
    EXPECT_EQ(written(buffer), wine ? c.writtenUnderWine : c.written);
  }
}

// Names come in the ANSI code page from a Unicode file too.
TEST_F(SettingsFileListingTest, ListsTheNamesOfAUnicodeFile) {
  const auto unicode = directory_.file("unicode.ini");
  writeText(unicode, "\xEF\xBB\xBF[caf\xC3\xA9]\r\n\xC3\xBC=1\r\n[b]\r\n");
  std::vector<char> buffer(bufferSize, '#');
  EXPECT_EQ(privateProfileString(nullptr, nullptr, "", buffer.data(), bufferSize, unicode.c_str()),
            7u);
  EXPECT_EQ(written(buffer), "caf\xE9\0b\0\0"s);
  buffer.assign(bufferSize, '#');
  EXPECT_EQ(
      privateProfileString("caf\xE9", nullptr, "", buffer.data(), bufferSize, unicode.c_str()), 2u);
  EXPECT_EQ(written(buffer), "\xFC\0\0"s);
}

}  // namespace
}  // namespace platform
