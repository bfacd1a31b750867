// Settings files that start with a byte-order mark are Unicode: their text reaches the caller
// in the ANSI code page, and a write keeps the mark and the file's encoding.
#include <gtest/gtest.h>

#include <string>

#include "platform.h"
#include "scratch_directory.h"
#include "settings_read.h"

namespace platform {
namespace {

using namespace std::string_literals;
using testing::readSetting;
using testing::readText;
using testing::ScratchDirectory;
using testing::writeText;

constexpr char utf8Mark[] = "\xEF\xBB\xBF";

std::string utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

bool convertsUtf8() {
  constexpr unsigned utf8 = 65001;  // CP_UTF8
  return multiByteToWideChar(utf8, 0, "a", 1, nullptr, 0) == 1;
}

// The expected texts are those of code page 1252, the ANSI code page where the tests run.
void assumeWesternEuropeanAnsi() {
  char16_t unit = 0;
  ASSERT_EQ(multiByteToWideChar(codePage::processAnsi, 0, "\xE9", 1, &unit, 1), 1);
  ASSERT_EQ(unit, u'\u00E9') << "the process ANSI code page is not 1252";
}

class SettingsFileEncodingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { assumeWesternEuropeanAnsi(); }

  std::string file() const { return directory_.file("encoded.ini"); }

  ScratchDirectory directory_;
};

// Unicode text with a character that 1252 has (e-acute, 0xE9 there) and one it lacks.
constexpr char16_t unicodeFixture[] =
    u"[First]\r\nkey=caf\u00E9\r\nother=\u0401\r\n[Second]\r\nb=2\r\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;
};

// The first section is found behind the mark, the text comes in code page 1252, and what 1252
// cannot show is its default character.
const ReadCase unicodeReads[] = {
    {"First", "key", "caf\xE9"},
    {"first", "other", "?"},
    {"Second", "b", "2"},
};

TEST_P(SettingsFileEncodingTest, ReadsUtf16) {
  const bool bigEndian = GetParam();
  writeText(file(), utf16(unicodeFixture, bigEndian));
  for (const auto& c : unicodeReads) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key);
    EXPECT_EQ(readSetting(file(), c.section, c.key), c.expected);
  }
  EXPECT_EQ(privateProfileInt("Second", "b", 0, file().c_str()), 2u);
}

// A new line in the file's own encoding, next to lines that stay unit for unit.
TEST_P(SettingsFileEncodingTest, WritesUtf16) {
  const bool bigEndian = GetParam();
  writeText(file(), utf16(unicodeFixture, bigEndian));
  ASSERT_TRUE(writePrivateProfileString("First", "new", "\xE9t\xE9", file().c_str()));
  ASSERT_TRUE(writePrivateProfileString("Second", "b", "3", file().c_str()));
  EXPECT_EQ(readText(file()),
            utf16(u"[First]\r\nkey=caf\u00E9\r\nother=\u0401\r\nnew=\u00E9t\u00E9\r\n"
                  u"[Second]\r\nb=3\r\n",
                  bigEndian));
  EXPECT_EQ(readSetting(file(), "First", "new"), "\xE9t\xE9");
}

TEST_P(SettingsFileEncodingTest, WritesIntoAFileOfOnlyTheMark) {
  const bool bigEndian = GetParam();
  writeText(file(), utf16(u"", bigEndian));
  ASSERT_TRUE(writePrivateProfileString("S", "k", "\xE9", file().c_str()));
  EXPECT_EQ(readText(file()), utf16(u"[S]\r\nk=\u00E9\r\n", bigEndian));
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, SettingsFileEncodingTest, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "BigEndian" : "LittleEndian";
                         });

constexpr char utf8Fixture[] =
    "\xEF\xBB\xBF[First]\r\nkey=caf\xC3\xA9\r\nother=\xD0\x81\r\n[Second]\r\nb=2\r\n";

class SettingsFileUtf8Test : public ::testing::Test {
 protected:
  void SetUp() override {
    assumeWesternEuropeanAnsi();
    if (!convertsUtf8()) GTEST_SKIP() << "the code pages of this build do not convert UTF-8";
    writeText(file(), utf8Fixture);
  }

  std::string file() const { return directory_.file("utf8.ini"); }

  ScratchDirectory directory_;
};

TEST_F(SettingsFileUtf8Test, ReadsUtf8) {
  for (const auto& c : unicodeReads) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key);
    EXPECT_EQ(readSetting(file(), c.section, c.key), c.expected);
  }
}

TEST_F(SettingsFileUtf8Test, WritesUtf8) {
  ASSERT_TRUE(writePrivateProfileString("First", "new", "\xE9t\xE9", file().c_str()));
  ASSERT_TRUE(writePrivateProfileString("first", "KEY", "x", file().c_str()));
  EXPECT_EQ(readText(file()), std::string(utf8Mark) +
                                  "[First]\r\nkey=x\r\nother=\xD0\x81\r\nnew=\xC3\xA9t\xC3\xA9\r\n"
                                  "[Second]\r\nb=2\r\n");
  EXPECT_EQ(readSetting(file(), "First", "new"), "\xE9t\xE9");
}

// Behind the mark, keys before any header are the section "" as in any other file.
TEST_F(SettingsFileUtf8Test, KeysBeforeAnySectionFollowTheMark) {
  writeText(file(), std::string(utf8Mark) + "k0=v0\r\n[A]\r\nk=v\r\n");
  EXPECT_EQ(readSetting(file(), "", "k0"), "v0");
  ASSERT_TRUE(writePrivateProfileString("", "k1", "v1", file().c_str()));
  EXPECT_EQ(readText(file()), std::string(utf8Mark) + "k0=v0\r\nk1=v1\r\n[A]\r\nk=v\r\n");
}

}  // namespace
}  // namespace platform
