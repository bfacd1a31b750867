#include "text_conversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ZeltInfodriverLibrary::conversion {
namespace {

using namespace std::string_literals;

// The tests run in the Western European code page (1252), which every thread starts with on
// POSIX and which Wine gives a process in the C and English locales.
TEST(TextConversionTest, ToTheThreadsCodePage) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {u"", ""},
      {u"hello", "hello"},
      {u"\u20AC \u00E9", "\x80 \xE9"},
      // No look-alikes: A with macron would be a plain A with best-fit characters.
      {u"\u0100", "?"},
      // Sinhala is in no ANSI code page: the code page's default character.
      {u"a\u0D9Ab", "a?b"},
      // The whole text, NUL characters included.
      {u"a\0b"s, "a\0b"s},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(toThreadAnsi(text), expected) << expected;
  }
}

TEST(TextConversionTest, FromTheThreadsCodePageTheWholeString) {
  EXPECT_EQ(fromThreadAnsi(""), u"");
  EXPECT_EQ(fromThreadAnsi("\x80 \xE9"), u"\u20AC \u00E9");
  EXPECT_EQ(fromThreadAnsi("a\0b"s), u"a\0b"s);
}

TEST(TextConversionTest, FromTheSystemsCodePageUpToTheFirstNul) {
  EXPECT_EQ(fromSystemAnsi(""), u"");
  EXPECT_EQ(fromSystemAnsi("\x80 \xE9"), u"\u20AC \u00E9");
  EXPECT_EQ(fromSystemAnsi("a\0b"), u"a");
}

// The real limit is 0x7FFFFFFF; a smaller one reaches the same refusal without gigabytes.
TEST(TextConversionTest, ATextLongerThanTheLimitIsRefused) {
  for (const auto& convert :
       {+[] { toThreadAnsi(u"abcd", 3); }, +[] { fromThreadAnsi("abcd", 3); }}) {
    try {
      convert();
      ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "Size of string exceeds INT_MAX.");
    }
  }
  EXPECT_EQ(toThreadAnsi(u"abc", 3), "abc");
  EXPECT_EQ(fromThreadAnsi("abc", 3), u"abc");
  EXPECT_EQ(sizeLimit, 0x7FFFFFFFu);
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::conversion
