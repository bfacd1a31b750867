// The conventions both conversions share: lengths, output sizes, code pages and flags.
#include <gtest/gtest.h>

#include <string>

#include "conversion_check.h"
#include "platform.h"
#include "under_wine.h"

namespace platform {
namespace {

using namespace conversionFlag;

struct ConventionCase {
  const char* what;
  unsigned codePage;
  int length;
  int outputSize;
  int expected;
};

// Both directions convert "a", the euro sign and "z", which with the terminating NUL make four
// characters on either side.
const ConventionCase conventionCases[] = {
    {"a length of -1 counts the NUL", codePage::westernEuropean, -1, 8, 4},
    {"a given length counts no NUL", codePage::westernEuropean, 3, 8, 3},
    {"an output size of 0 asks for the size", codePage::westernEuropean, -1, 0, 4},
    {"the exact size is enough", codePage::westernEuropean, -1, 4, 4},
    {"a length of 0 fails", codePage::westernEuropean, 0, 8, 0},
    {"a negative output size fails", codePage::westernEuropean, -1, -1, 0},
    {"an unknown code page fails", 12345, -1, 8, 0},
    // The machine's ANSI code page, and the thread's, are 1252 where these tests run.
    {"the process ANSI code page", codePage::processAnsi, -1, 8, 4},
    {"the thread ANSI code page", codePage::threadAnsi, -1, 8, 4},
};

TEST(CodePageConventionsTest, MultiByte) {
  for (const auto& c : conventionCases) {
    SCOPED_TRACE(c.what);
    std::u16string output(8, u'#');
    const int result = multiByteToWideChar(c.codePage, 0, "a\x80z", c.length,
                                           c.outputSize ? output.data() : nullptr, c.outputSize);
    EXPECT_EQ(result, c.expected);
    if (result > 0 && c.outputSize > 0) {
      EXPECT_EQ(output.substr(0, static_cast<std::size_t>(result)),
                std::u16string(u"a\u20ACz\0", 4).substr(0, static_cast<std::size_t>(result)));
    }
  }
}

TEST(CodePageConventionsTest, WideChar) {
  for (const auto& c : conventionCases) {
    SCOPED_TRACE(c.what);
    std::string output(8, '#');
    const int result = wideCharToMultiByte(c.codePage, noBestFitChars, u"a\u20ACz", c.length,
                                           c.outputSize ? output.data() : nullptr, c.outputSize);
    EXPECT_EQ(result, c.expected);
    if (result > 0 && c.outputSize > 0) {
      EXPECT_EQ(output.substr(0, static_cast<std::size_t>(result)),
                std::string("a\x80z\0", 4).substr(0, static_cast<std::size_t>(result)));
    }
  }
}

struct TooSmallCase {
  const char* what;
  unsigned codePage;
  unsigned flags;
  std::string bytes;
  int outputSize;
  int result;
  std::u16string left;  // what the buffer holds after the call; the rest is untouched
};

// An output too small fails, having written the characters that fit, each one whole: nothing
// after the first character that does not fit is written. A surrogate pair where one place is
// left is the exception: its high surrogate is written, and when the pair ends the input the
// call even succeeds, returning the units written (a terminating NUL is input too).
const TooSmallCase multiByteTooSmall[] = {
    {"one byte short", codePage::westernEuropean, 0, "abcd", 3, 0, u"abc"},
    {"a decomposed character", codePage::westernEuropean, composite, "a\xC4z", 2, 0, u"a"},
    {"UTF-8", codePage::utf8, 0, "ab\xE2\x82\xAC", 2, 0, u"ab"},
    {"a pair alone", codePage::utf8, 0, "\xF0\x9F\x98\x80", 1, 1, u"\xD83D"},
    {"a pair at the end", codePage::utf8, 0, "a\xF0\x9F\x98\x80", 2, 2, u"a\xD83D"},
    {"a pair at the end, invalid input refused", codePage::utf8, errInvalidChars,
     "a\xF0\x9F\x98\x80", 2, 2, u"a\xD83D"},
    {"a pair before more", codePage::utf8, 0, "a\xF0\x9F\x98\x80z", 2, 0, u"a\xD83D"},
    {"a pair before the NUL", codePage::utf8, 0, std::string("a\xF0\x9F\x98\x80\0", 6), 2, 0,
     u"a\xD83D"},
    {"a pair with no place left", codePage::utf8, 0, "ab\xF0\x9F\x98\x80", 2, 0, u"ab"},
};

TEST(CodePageConventionsTest, MultiByteOutputTooSmall) {
  for (const auto& c : multiByteTooSmall) {
    SCOPED_TRACE(c.what);
    std::u16string output(8, u'#');
    const int result =
        multiByteToWideChar(c.codePage, c.flags, c.bytes.data(), static_cast<int>(c.bytes.size()),
                            output.data(), c.outputSize);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output, c.left + std::u16string(8 - c.left.size(), u'#'));
  }
}

struct WideTooSmallCase {
  const char* what;
  unsigned codePage;
  std::u16string text;
  int outputSize;
  std::string left;
};

const WideTooSmallCase wideCharTooSmall[] = {
    {"one byte short", codePage::westernEuropean, u"abcd", 3, "abc"},
    {"a character of three bytes", codePage::utf8, u"a\u20AC", 3, "a"},
    {"a surrogate pair", codePage::utf8, u"a\xD83D\xDE00", 4, "a"},
};

TEST(CodePageConventionsTest, WideCharOutputTooSmall) {
  for (const auto& c : wideCharTooSmall) {
    SCOPED_TRACE(c.what);
    std::string output(8, '#');
    const unsigned flags = c.codePage == codePage::utf8 ? 0 : noBestFitChars;
    EXPECT_EQ(wideCharToMultiByte(c.codePage, flags, c.text.data(), static_cast<int>(c.text.size()),
                                  output.data(), c.outputSize),
              0);
    EXPECT_EQ(output, c.left + std::string(8 - c.left.size(), '#'));
  }
}

struct FlagCase {
  const char* what;
  unsigned codePage;
  unsigned flags;
  bool accepted;
  bool acceptedUnderWine;
};

// Windows documents that UTF-8 takes no flag but the one that fails invalid input, in either
// direction, and that WC_ERR_INVALID_CHARS is for UTF-8 alone; Wine 8 takes every known flag
// for every code page. Each direction refuses the other's flags everywhere.
const FlagCase multiByteFlags[] = {
    {"MB_PRECOMPOSED", codePage::westernEuropean, precomposed, true, true},
    {"MB_COMPOSITE", codePage::westernEuropean, composite, true, true},
    {"MB_USEGLYPHCHARS", codePage::oem, useGlyphChars, true, true},
    {"MB_ERR_INVALID_CHARS", codePage::cyrillic, errInvalidChars, true, true},
    {"all four", codePage::centralEuropean,
     precomposed | composite | useGlyphChars | errInvalidChars, true, true},
    {"WC_NO_BEST_FIT_CHARS", codePage::westernEuropean, noBestFitChars, false, false},
    {"WC_COMPOSITECHECK", codePage::westernEuropean, compositeCheck, false, false},
    {"MB_ERR_INVALID_CHARS into UTF-8", codePage::utf8, errInvalidChars, true, true},
    {"MB_PRECOMPOSED into UTF-8", codePage::utf8, precomposed, false, true},
    {"MB_COMPOSITE into UTF-8", codePage::utf8, composite, false, true},
    {"MB_USEGLYPHCHARS into UTF-8", codePage::utf8, useGlyphChars, false, true},
};

const FlagCase wideCharFlags[] = {
    {"WC_NO_BEST_FIT_CHARS", codePage::westernEuropean, noBestFitChars, true, true},
    {"WC_COMPOSITECHECK", codePage::oem, compositeCheck, true, true},
    {"both", codePage::centralEuropean, compositeCheck | noBestFitChars, true, true},
    {"MB_PRECOMPOSED", codePage::westernEuropean, precomposed, false, false},
    {"MB_ERR_INVALID_CHARS", codePage::westernEuropean, errInvalidChars, false, false},
    {"WC_ERR_INVALID_CHARS", codePage::westernEuropean, errInvalidUnits, false, true},
    {"WC_ERR_INVALID_CHARS from UTF-8", codePage::utf8, errInvalidUnits, true, true},
    {"WC_NO_BEST_FIT_CHARS from UTF-8", codePage::utf8, noBestFitChars, false, true},
    {"WC_COMPOSITECHECK from UTF-8", codePage::utf8, compositeCheck, false, true},
};

TEST(CodePageConventionsTest, MultiByteFlags) {
  for (const auto& c : multiByteFlags) {
    SCOPED_TRACE(c.what);
    const bool accepted = testing::underWine() ? c.acceptedUnderWine : c.accepted;
    EXPECT_EQ(testing::toUnicode(c.codePage, c.flags, "az").text, accepted ? u"az" : u"");
  }
}

TEST(CodePageConventionsTest, WideCharFlags) {
  for (const auto& c : wideCharFlags) {
    SCOPED_TRACE(c.what);
    const bool accepted = testing::underWine() ? c.acceptedUnderWine : c.accepted;
    EXPECT_EQ(testing::fromUnicode(c.codePage, c.flags, u"az").text, accepted ? "az" : "");
  }
}

}  // namespace
}  // namespace platform
