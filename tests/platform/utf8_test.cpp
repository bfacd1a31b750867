// UTF-8 (code page 65001) in both directions.
#include <gtest/gtest.h>

#include <string>

#include "conversion_check.h"
#include "platform.h"
#include "under_wine.h"

namespace platform {
namespace {

using conversionFlag::errInvalidChars;
using conversionFlag::errInvalidUnits;
using testing::fromUnicode;
using testing::toUnicode;

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::u16string expected;
  std::u16string expectedUnderWine;
};

// Windows replaces ill-formed input with U+FFFD without taking a well-formed character after
// it into the replacement, as Unicode requires. How many U+FFFD one ill-formed sequence gives it
// does not document: one for a byte that starts nothing, one for the start of a sequence that
// the next byte (or the end) breaks off, and one for a lead byte together with a second byte
// that makes the sequence overlong, a surrogate or a value past U+10FFFF; the third byte on
// starts afresh. Wine 8 agrees, but gives one for all that is left after a lead byte whose
// sequence would run past the end, well-formed or not.
const DecodeCase decodeCases[] = {
    {"two and three bytes", "a\xC3\xA4\xE2\x82\xACz", u"a\u00E4\u20ACz", u"a\u00E4\u20ACz"},
    {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", u"\xD83D\xDE00"},
    {"the last character", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", u"\xDBFF\xDFFF"},
    {"a byte-order mark is a character", "\xEF\xBB\xBFz", u"\uFEFFz", u"\uFEFFz"},
    {"a byte that starts nothing", "\xC0\x41\x42", u"\uFFFDAB", u"\uFFFDAB"},
    {"an overlong NUL", "\xC0\x80z", u"\uFFFD\uFFFDz", u"\uFFFD\uFFFDz"},
    {"continuation bytes alone", "\x80\xBFz", u"\uFFFD\uFFFDz", u"\uFFFD\uFFFDz"},
    {"a sequence broken off", "\xE2\x82z", u"\uFFFDz", u"\uFFFDz"},
    {"two sequences broken off", "\xE1\x80\xE1\x80\x80", u"\uFFFD\u1000", u"\uFFFD\u1000"},
    {"a sequence cut by the end", "a\xF0\x9F\x98", u"a\uFFFD", u"a\uFFFD"},
    {"a sequence past U+10FFFF", "\xF4\x90\x80\x80z", u"\uFFFD\uFFFD\uFFFDz",
     u"\uFFFD\uFFFD\uFFFDz"},
    {"an encoded surrogate", "\xED\xA0\x80z", u"\uFFFD\uFFFDz", u"\uFFFD\uFFFDz"},
    {"the last encoded surrogate", "\xED\xBF\xBFz", u"\uFFFD\uFFFDz", u"\uFFFD\uFFFDz"},
    {"an overlong three bytes", "\xE0\x80\x80z", u"\uFFFD\uFFFDz", u"\uFFFD\uFFFDz"},
    {"an overlong four bytes", "\xF0\x8F\xBF\xBFz", u"\uFFFD\uFFFD\uFFFDz", u"\uFFFD\uFFFD\uFFFDz"},
    {"a bad second byte at the end", "a\xE0\x80", u"a\uFFFD", u"a\uFFFD"},
    {"a bad second byte, then a character", "\xF4\x90\xC3\xA4", u"\uFFFD\u00E4", u"\uFFFD\u00E4"},
    {"a lead byte before the last", "\xE2z", u"\uFFFDz", u"\uFFFD"},
};

TEST(Utf8Test, ToUnicode) {
  for (const auto& c : decodeCases) {
    SCOPED_TRACE(c.what);
    const auto& expected = testing::underWine() ? c.expectedUnderWine : c.expected;
    const auto converted = toUnicode(codePage::utf8, 0, c.bytes);
    EXPECT_EQ(converted.result, static_cast<int>(expected.size()));
    EXPECT_EQ(converted.text, expected);
    EXPECT_EQ(multiByteToWideChar(codePage::utf8, 0, c.bytes.data(),
                                  static_cast<int>(c.bytes.size()), nullptr, 0),
              static_cast<int>(expected.size()));
  }
}

// With MB_ERR_INVALID_CHARS anything replaced fails the call, even when it only asks the size.
TEST(Utf8Test, InvalidInputFailsWhenAsked) {
  for (const auto& c : decodeCases) {
    SCOPED_TRACE(c.what);
    const bool valid = c.expected.find(u'\uFFFD') == std::u16string::npos;
    EXPECT_EQ(toUnicode(codePage::utf8, errInvalidChars, c.bytes).result,
              valid ? static_cast<int>(c.expected.size()) : 0);
    EXPECT_EQ(multiByteToWideChar(codePage::utf8, errInvalidChars, c.bytes.data(),
                                  static_cast<int>(c.bytes.size()), nullptr, 0),
              valid ? static_cast<int>(c.expected.size()) : 0);
  }
}

struct EncodeCase {
  const char* what;
  std::u16string text;
  std::string expected;
  bool valid;
};

const EncodeCase encodeCases[] = {
    {"one to three bytes", u"a\u00E4\u20AC", "a\xC3\xA4\xE2\x82\xAC", true},
    {"a surrogate pair", u"\xD83D\xDE00z", "\xF0\x9F\x98\x80z", true},
    {"the last unit", u"\uFFFF", "\xEF\xBF\xBF", true},
    {"a lone high surrogate", u"a\xD800z", "a\xEF\xBF\xBDz", false},
    {"a low before a high", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
    {"a high at the end", u"a\xDBFF", "a\xEF\xBF\xBD", false},
};

TEST(Utf8Test, FromUnicode) {
  for (const auto& c : encodeCases) {
    SCOPED_TRACE(c.what);
    const auto converted = fromUnicode(codePage::utf8, 0, c.text);
    EXPECT_EQ(converted.result, static_cast<int>(c.expected.size()));
    EXPECT_EQ(converted.text, c.expected);
    EXPECT_EQ(fromUnicode(codePage::utf8, errInvalidUnits, c.text).result,
              c.valid ? static_cast<int>(c.expected.size()) : 0);
  }
}

// Every unit that is not a surrogate takes one to three bytes by its range and comes back.
TEST(Utf8Test, EveryUnitRoundTrips) {
  testing::Mismatches wrongLength;
  testing::Mismatches wrongUnit;
  for (unsigned unit = 1; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const auto bytes =
        fromUnicode(codePage::utf8, 0, std::u16string(1, static_cast<char16_t>(unit)));
    wrongLength.check(unit, static_cast<unsigned>(bytes.result),
                      unit < 0x80    ? 1
                      : unit < 0x800 ? 2
                                     : 3);
    const auto back = toUnicode(codePage::utf8, errInvalidChars, bytes.text);
    wrongUnit.check(unit, back.result == 1 ? back.text[0] : 0x10000, unit);
  }
  EXPECT_TRUE(wrongLength.none()) << wrongLength.text();
  EXPECT_TRUE(wrongUnit.none()) << wrongUnit.text();
}

// Every surrogate pair is one character of four bytes, and comes back as the same pair.
TEST(Utf8Test, EveryPairRoundTrips) {
  testing::Mismatches wrongLength;
  testing::Mismatches wrongPair;
  for (char32_t codePoint = 0x10000; codePoint < 0x110000; ++codePoint) {
    const char16_t pair[] = {static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)),
                             static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF))};
    char bytes[4] = {};
    const int written = wideCharToMultiByte(codePage::utf8, 0, pair, 2, bytes, 4);
    wrongLength.check(codePoint, static_cast<unsigned>(written), 4);
    char16_t back[2] = {};
    const int read = multiByteToWideChar(codePage::utf8, errInvalidChars, bytes, 4, back, 2);
    const bool same = read == 2 && back[0] == pair[0] && back[1] == pair[1];
    wrongPair.check(codePoint, same ? codePoint : 0, codePoint);
  }
  EXPECT_TRUE(wrongLength.none()) << wrongLength.text();
  EXPECT_TRUE(wrongPair.none()) << wrongPair.text();
}

}  // namespace
}  // namespace platform
