// The single-byte code pages against their generated tables, byte by byte and unit by unit: on
// Windows this proves the tables, on POSIX the stand-in that uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion_check.h"
#include "platform.h"
#include "single_byte_code_pages.h"

namespace platform {
namespace {

using codePageTables::SingleByteCodePage;
using testing::Mismatches;

constexpr unsigned noBestFit = conversionFlag::noBestFitChars;

// CP_OEMCP is 437 where these tests run (they set the US locale for Wine).
struct PageUnderTest {
  unsigned number;
  const SingleByteCodePage& table;
};
const PageUnderTest pages[] = {
    {codePage::oem, codePageTables::codePage437},
    {437, codePageTables::codePage437},
    {codePage::centralEuropean, codePageTables::codePage1250},
    {codePage::cyrillic, codePageTables::codePage1251},
    {codePage::westernEuropean, codePageTables::codePage1252},
};

std::string everyByte() {
  std::string bytes;
  for (unsigned byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

// The units of every byte, converted in one call with the given flags.
std::u16string unitsOfEveryByte(unsigned page, unsigned flags) {
  const std::string bytes = everyByte();
  std::u16string units(512, u'\0');
  const int written = multiByteToWideChar(page, flags, bytes.data(), 256, units.data(), 512);
  units.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  return units;
}

TEST(CodePagesTest, EveryByteToUnicode) {
  for (const auto& page : pages) {
    SCOPED_TRACE(page.number);
    const auto units = unitsOfEveryByte(page.number, 0);
    ASSERT_EQ(units.size(), 256u);
    Mismatches wrong;
    for (unsigned byte = 0; byte < 256; ++byte)
      wrong.check(byte, units[byte], page.table.units[byte]);
    EXPECT_TRUE(wrong.none()) << wrong.text();
  }
}

// Each unit on its own, so that neighbouring units do not combine.
TEST(CodePagesTest, EveryUnicodeUnitToBytes) {
  for (const auto& page : pages) {
    SCOPED_TRACE(page.number);
    std::vector<unsigned> expected(0x10000, '?');
    for (unsigned byte = 0; byte < 256; ++byte) expected[page.table.units[byte]] = byte;
    Mismatches wrong;
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
      const char16_t text = static_cast<char16_t>(unit);
      char byte = 0;
      const int written = wideCharToMultiByte(page.number, noBestFit, &text, 1, &byte, 1);
      wrong.check(unit, written == 1 ? static_cast<unsigned char>(byte) : 0x10000, expected[unit]);
    }
    EXPECT_TRUE(wrong.none()) << wrong.text();
  }
}

// Without WC_NO_BEST_FIT_CHARS Windows may pick a look-alike for a character that the code page
// lacks, but one that it has still gives its own byte.
TEST(CodePagesTest, BytesOfTheTableNeedNoBestFitFlag) {
  for (const auto& page : pages) {
    SCOPED_TRACE(page.number);
    Mismatches wrong;
    for (unsigned byte = 0; byte < 256; ++byte) {
      char converted = 0;
      const int written =
          wideCharToMultiByte(page.number, 0, &page.table.units[byte], 1, &converted, 1);
      wrong.check(page.table.units[byte],
                  written == 1 ? static_cast<unsigned char>(converted) : 0x10000, byte);
    }
    EXPECT_TRUE(wrong.none()) << wrong.text();
  }
}

// With MB_COMPOSITE a character that has a canonical decomposition comes as its base and its
// nonspacing mark; every other byte as without the flag.
TEST(CodePagesTest, CompositeDecomposesEveryByteThatHasADecomposition) {
  for (const auto& page : pages) {
    SCOPED_TRACE(page.number);
    std::u16string expected;
    auto decomposition = page.table.decompositions.begin();
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (decomposition != page.table.decompositions.end() && decomposition->byte == byte) {
        expected += {decomposition->base, decomposition->mark};
        ++decomposition;
      } else {
        expected += page.table.units[byte];
      }
    }
    EXPECT_EQ(unitsOfEveryByte(page.number, conversionFlag::composite), expected);
  }
}

// With WC_COMPOSITECHECK a base and a nonspacing mark give the byte of the character they make.
TEST(CodePagesTest, CompositeCheckComposesEveryDecomposition) {
  for (const auto& page : pages) {
    SCOPED_TRACE(page.number);
    Mismatches wrong;
    for (const auto& decomposition : page.table.decompositions) {
      const char16_t text[] = {decomposition.base, decomposition.mark};
      char converted[2] = {};
      const int written = wideCharToMultiByte(
          page.number, conversionFlag::compositeCheck | noBestFit, text, 2, converted, 2);
      wrong.check(decomposition.byte,
                  written == 1 ? static_cast<unsigned char>(converted[0]) : 0x10000,
                  decomposition.byte);
    }
    EXPECT_TRUE(wrong.none()) << wrong.text();
  }
}

struct CompositeCheckCase {
  const char* what;
  unsigned page;
  std::u16string text;
  std::string expected;
};

// A mark the code page cannot take on the character before it is converted on its own.
const CompositeCheckCase compositeCheckCases[] = {
    {"a second mark after a composed one", codePage::westernEuropean, u"A\u0308\u0308z", "\xC4?z"},
    {"a pair with no precomposed character", codePage::westernEuropean, u"x\u0301z", "x?z"},
    {"a precomposed character the code page lacks", codePage::cyrillic, u"e\u0301z", "e?z"},
    {"a mark with nothing before it", codePage::westernEuropean, u"\u0308z", "?z"},
    {"a mark at the end", codePage::centralEuropean, u"z\u030C", "\x9E"},
};

TEST(CodePagesTest, CompositeCheckLeavesWhatDoesNotCompose) {
  for (const auto& c : compositeCheckCases) {
    SCOPED_TRACE(c.what);
    const auto converted =
        testing::fromUnicode(c.page, conversionFlag::compositeCheck | noBestFit, c.text);
    EXPECT_EQ(converted.result, static_cast<int>(c.expected.size()));
    EXPECT_EQ(converted.text, c.expected);
  }
}

// MB_USEGLYPHCHARS is taken. On Windows it gives code page 437's control bytes and DEL as the
// symbols the PC showed for them (the stand-in has no table of those); every other byte, and
// every byte of the other code pages, it leaves as without the flag.
TEST(CodePagesTest, GlyphCharactersChangeNoOtherByte) {
  for (const auto& page : pages) {
    SCOPED_TRACE(page.number);
    const bool oem = &page.table == &codePageTables::codePage437;
    const auto units = unitsOfEveryByte(page.number, conversionFlag::useGlyphChars);
    ASSERT_EQ(units.size(), 256u);
    Mismatches wrong;
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (oem && ((byte > 0 && byte < 0x20) || byte == 0x7F)) continue;
      wrong.check(byte, units[byte], page.table.units[byte]);
    }
    EXPECT_TRUE(wrong.none()) << wrong.text();
  }
}

// Every byte of a single-byte code page is a character, so MB_ERR_INVALID_CHARS fails none.
TEST(CodePagesTest, NoByteIsInvalid) {
  for (const auto& page : pages) {
    SCOPED_TRACE(page.number);
    EXPECT_EQ(unitsOfEveryByte(page.number, conversionFlag::errInvalidChars).size(), 256u);
  }
}

struct SurrogateCase {
  const char* what;
  std::u16string text;
  std::string expected;
};

// A single-byte code page has no character for either half of a surrogate pair, and Windows
// converts unit by unit: a pair gives two default characters.
const SurrogateCase surrogateCases[] = {
    {"pair", u"\xD83D\xDE00z", "??z"},     {"lone high", u"a\xD800z", "a?z"},
    {"lone low", u"a\xDC00z", "a?z"},      {"low before high", u"\xDC00\xD800", "??"},
    {"high at the end", u"a\xD800", "a?"},
};

TEST(CodePagesTest, SurrogatesBecomeTheDefaultCharacter) {
  for (const auto& c : surrogateCases) {
    SCOPED_TRACE(c.what);
    const int length = static_cast<int>(c.text.size());
    EXPECT_EQ(wideCharToMultiByte(codePage::westernEuropean, noBestFit, c.text.data(), length,
                                  nullptr, 0),
              static_cast<int>(c.expected.size()));
    EXPECT_EQ(testing::fromUnicode(codePage::westernEuropean, noBestFit, c.text).text, c.expected);
  }
}

// Runs of ASCII of every length up to a few words (the conversions take several at a time), before,
// between and after characters that are not ASCII, and a buffer that ends inside a run: each
// converts as character by character.
TEST(CodePagesTest, AsciiRunsOfEveryLengthConvertWhole) {
  for (std::size_t run = 0; run <= 17; ++run) {
    const std::string ascii(run, 'a');
    const std::string bytes = ascii + "\xE9" + ascii + "\x80" + ascii;
    const std::u16string units = std::u16string(run, u'a') + u"\u00E9" + std::u16string(run, u'a') +
                                 u"\u20AC" + std::u16string(run, u'a');
    SCOPED_TRACE(run);
    char16_t wide[64];
    const int wideSize = multiByteToWideChar(codePage::westernEuropean, 0, bytes.data(),
                                             static_cast<int>(bytes.size()), wide, 64);
    EXPECT_EQ(std::u16string(wide, static_cast<std::size_t>(std::max(wideSize, 0))), units);
    char narrow[64];
    const int narrowSize = wideCharToMultiByte(codePage::westernEuropean, noBestFit, units.data(),
                                               static_cast<int>(units.size()), narrow, 64);
    EXPECT_EQ(std::string(narrow, static_cast<std::size_t>(std::max(narrowSize, 0))), bytes);
    char cut[8] = {};
    const int fits = static_cast<int>(std::min<std::size_t>(run, sizeof cut));
    EXPECT_EQ(wideCharToMultiByte(codePage::westernEuropean, noBestFit, units.data(),
                                  static_cast<int>(run), cut, fits),
              fits == static_cast<int>(run) ? fits : 0);
    EXPECT_EQ(std::string(cut, static_cast<std::size_t>(fits)), ascii.substr(0, sizeof cut));
  }
}

// The conversions test ASCII in blocks of up to 32 and take the end of a text as a block that
// overlaps the one before: in texts of every length to past two blocks, a character that is not
// ASCII (the euro sign, whose byte and unit differ) at each place, or none, converts as character
// by character, into a buffer just large enough and into a larger one, writing nothing past the
// text.
TEST(CodePagesTest, ACharacterThatIsNotAsciiIsFoundAtEveryPlace) {
  constexpr std::size_t longest = 80;
  for (std::size_t length = 1; length <= longest; ++length) {
    for (std::size_t place = 0; place <= length; ++place) {
      std::string bytes(length, 'a');
      std::u16string units(length, u'a');
      if (place < length) {
        bytes[place] = '\x80';
        units[place] = u'\u20AC';
      }
      SCOPED_TRACE(::testing::Message() << "length " << length << ", at " << place);
      for (const std::size_t room : {length, longest + 8}) {
        std::u16string wide(room, u'x');
        EXPECT_EQ(
            multiByteToWideChar(codePage::westernEuropean, 0, bytes.data(),
                                static_cast<int>(length), wide.data(), static_cast<int>(room)),
            static_cast<int>(length));
        EXPECT_EQ(wide.substr(0, length), units);
        EXPECT_EQ(wide.substr(length), std::u16string(room - length, u'x')) << "written past";
        std::string narrow(room, 'x');
        EXPECT_EQ(
            wideCharToMultiByte(codePage::westernEuropean, noBestFit, units.data(),
                                static_cast<int>(length), narrow.data(), static_cast<int>(room)),
            static_cast<int>(length));
        EXPECT_EQ(narrow.substr(0, length), bytes);
        EXPECT_EQ(narrow.substr(length), std::string(room - length, 'x')) << "written past";
      }
    }
  }
}

}  // namespace
}  // namespace platform
