#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform.h"
#include "under_wine.h"

namespace platform {
namespace {

// Every byte of code page 1252 and the UTF-16 unit Windows gives it. The five bytes that 1252
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control of the same number.
constexpr std::array<char16_t, 256> windows1252 = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  // 0x00
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,  // 0x08
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,  // 0x10
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,  // 0x78
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // 0xB8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // 0xC0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // 0xC8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // 0xD0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // 0xD8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // 0xE8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // 0xF0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // 0xF8
};

constexpr unsigned noBestFit = conversionFlag::noBestFitChars;

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Mismatches are gathered so that a wrong table reports its first wrong entries, not all.
class Mismatches {
 public:
  void check(unsigned input, unsigned actual, unsigned expected) {
    if (actual != expected && ++count_ <= 16) {
      text_ += "\n  " + hex(input) + " gives " + hex(actual) + ", not " + hex(expected);
    }
  }
  bool none() const { return count_ == 0; }
  const std::string& text() const { return text_; }

 private:
  unsigned count_ = 0;
  std::string text_;
};

TEST(CodePagesTest, EveryByteToUnicode) {
  std::string bytes;
  for (unsigned byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  std::u16string units(256, u'\0');
  ASSERT_EQ(multiByteToWideChar(codePage::westernEuropean, 0, bytes.data(), 256, units.data(), 256),
            256);
  Mismatches wrong;
  for (unsigned byte = 0; byte < 256; ++byte) wrong.check(byte, units[byte], windows1252[byte]);
  EXPECT_TRUE(wrong.none()) << wrong.text();
}

// Each unit on its own, so that neighbouring surrogates do not pair up.
TEST(CodePagesTest, EveryUnicodeUnitToBytes) {
  std::vector<unsigned> expected(0x10000, '?');
  for (unsigned byte = 0; byte < 256; ++byte) expected[windows1252[byte]] = byte;
  Mismatches wrong;
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    const char16_t text = static_cast<char16_t>(unit);
    char byte = 0;
    const int written =
        wideCharToMultiByte(codePage::westernEuropean, noBestFit, &text, 1, &byte, 1);
    wrong.check(unit, written == 1 ? static_cast<unsigned char>(byte) : 0x10000, expected[unit]);
  }
  EXPECT_TRUE(wrong.none()) << wrong.text();
}

// Without WC_NO_BEST_FIT_CHARS Windows may pick a look-alike for a character that 1252 lacks,
// but one that 1252 has still gives its own byte.
TEST(CodePagesTest, BytesOfTheTableNeedNoBestFitFlag) {
  Mismatches wrong;
  for (unsigned byte = 0; byte < 256; ++byte) {
    char converted = 0;
    const int written =
        wideCharToMultiByte(codePage::westernEuropean, 0, &windows1252[byte], 1, &converted, 1);
    wrong.check(windows1252[byte], written == 1 ? static_cast<unsigned char>(converted) : 0x10000,
                byte);
  }
  EXPECT_TRUE(wrong.none()) << wrong.text();
}

struct SurrogateCase {
  const char* what;
  std::u16string text;
  std::string expected;
  std::string expectedUnderWine;
};

// Windows takes a surrogate pair for the one character it encodes and gives one '?'. Wine
// converts unit by unit and gives one for each half.
const SurrogateCase surrogateCases[] = {
    {"pair", u"\xD83D\xDE00z", "?z", "??z"},     {"lone high", u"a\xD800z", "a?z", "a?z"},
    {"lone low", u"a\xDC00z", "a?z", "a?z"},     {"low before high", u"\xDC00\xD800", "??", "??"},
    {"high at the end", u"a\xD800", "a?", "a?"},
};

TEST(CodePagesTest, SurrogatesBecomeTheDefaultCharacter) {
  for (const auto& c : surrogateCases) {
    SCOPED_TRACE(c.what);
    const auto& expected = testing::underWine() ? c.expectedUnderWine : c.expected;
    const int length = static_cast<int>(c.text.size());
    EXPECT_EQ(wideCharToMultiByte(codePage::westernEuropean, noBestFit, c.text.data(), length,
                                  nullptr, 0),
              static_cast<int>(expected.size()));
    std::string converted(8, '\0');
    const int written = wideCharToMultiByte(codePage::westernEuropean, noBestFit, c.text.data(),
                                            length, converted.data(), 8);
    converted.resize(static_cast<std::size_t>(std::max(written, 0)));
    EXPECT_EQ(converted, expected);
  }
}

struct ConventionCase {
  const char* what;
  unsigned codePage;
  unsigned flags;
  int length;
  int outputSize;
  int expected;
};

// Both directions convert "a", the euro sign and "z", which with the terminating NUL make four
// characters on either side.
const ConventionCase conventionCases[] = {
    {"a length of -1 counts the NUL", codePage::westernEuropean, 0, -1, 8, 4},
    {"a given length counts no NUL", codePage::westernEuropean, 0, 3, 8, 3},
    {"an output size of 0 asks for the size", codePage::westernEuropean, 0, -1, 0, 4},
    {"the exact size is enough", codePage::westernEuropean, 0, -1, 4, 4},
    {"an output too small fails", codePage::westernEuropean, 0, -1, 3, 0},
    {"a length of 0 fails", codePage::westernEuropean, 0, 0, 8, 0},
    {"a negative output size fails", codePage::westernEuropean, 0, -1, -1, 0},
    {"an unknown code page fails", 12345, 0, -1, 8, 0},
    // The machine's ANSI code page, and the thread's, are 1252 where these tests run.
    {"the process ANSI code page", codePage::processAnsi, 0, -1, 8, 4},
    {"the thread ANSI code page", codePage::threadAnsi, 0, -1, 8, 4},
};

TEST(CodePagesTest, MultiByteConventions) {
  for (const auto& c : conventionCases) {
    SCOPED_TRACE(c.what);
    std::u16string output(8, u'#');
    const int result = multiByteToWideChar(c.codePage, c.flags, "a\x80z", c.length,
                                           c.outputSize ? output.data() : nullptr, c.outputSize);
    EXPECT_EQ(result, c.expected);
    if (result > 0 && c.outputSize > 0) {
      EXPECT_EQ(output.substr(0, static_cast<std::size_t>(result)),
                std::u16string(u"a\u20ACz\0", 4).substr(0, static_cast<std::size_t>(result)));
    }
  }
}

TEST(CodePagesTest, WideCharConventions) {
  for (const auto& c : conventionCases) {
    SCOPED_TRACE(c.what);
    std::string output(8, '#');
    const int result = wideCharToMultiByte(c.codePage, c.flags | noBestFit, u"a\u20ACz", c.length,
                                           c.outputSize ? output.data() : nullptr, c.outputSize);
    EXPECT_EQ(result, c.expected);
    if (result > 0 && c.outputSize > 0) {
      EXPECT_EQ(output.substr(0, static_cast<std::size_t>(result)),
                std::string("a\x80z\0", 4).substr(0, static_cast<std::size_t>(result)));
    }
  }
}

// Each direction takes its own flag and refuses the one that belongs to the other.
TEST(CodePagesTest, EachDirectionTakesOnlyItsOwnFlag) {
  char16_t units[4];
  char bytes[4];
  EXPECT_EQ(multiByteToWideChar(codePage::westernEuropean, conversionFlag::precomposed, "az", -1,
                                units, 4),
            3);
  EXPECT_EQ(multiByteToWideChar(codePage::westernEuropean, noBestFit, "az", -1, units, 4), 0);
  EXPECT_EQ(wideCharToMultiByte(codePage::westernEuropean, conversionFlag::precomposed, u"az", -1,
                                bytes, 4),
            0);
}

}  // namespace
}  // namespace platform
