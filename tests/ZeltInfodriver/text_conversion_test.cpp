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
      // Runs of ASCII of every length around eight, between characters that are not.
      {u"abcdefgh\u00E9abcdefghi\u20ACabcdefg\u0100a",
       "abcdefgh\xE9"
       "abcdefghi\x80"
       "abcdefg?a"},
      // The longest text of a slot, and longer ones.
      {std::u16string(254, u'a') + u"\u00E9", std::string(254, 'a') + "\xE9"},
      {std::u16string(255, u'\u00E9') + u"z", std::string(255, '\xE9') + "z"},
      {std::u16string(300, u'\u20AC'), std::string(300, '\x80')},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(toThreadAnsi(text), expected) << expected;
    // The same for the length of a call, on the stack or not.
    const ThreadAnsiText converted(text);
    EXPECT_EQ(converted.view(), expected) << expected;
    EXPECT_EQ(converted.c_str()[expected.size()], '\0');
  }
}

TEST(TextConversionTest, FromTheThreadsCodePageTheWholeString) {
  struct Case {
    std::string text;
    std::u16string expected;
  };
  const Case cases[] = {
      {"", u""},
      {"\x80 \xE9", u"\u20AC \u00E9"},
      {"a\0b"s, u"a\0b"s},
      {"abcdefgh\xE9"
       "abcdefghi\x80"
       "abcdefg",
       u"abcdefgh\u00E9abcdefghi\u20ACabcdefg"},
      {std::string(299, '\xE9'), std::u16string(299, u'\u00E9')},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(fromThreadAnsi(text), expected);
    // Into a string that holds something else, shorter or longer.
    for (const auto& before : {u"x"s, std::u16string(400, u'x')}) {
      auto target = before;
      assignFromThreadAnsi(target, text);
      EXPECT_EQ(target, expected);
    }
  }
}

TEST(TextConversionTest, FromTheSystemsCodePageUpToTheFirstNul) {
  EXPECT_EQ(fromSystemAnsi(""), u"");
  EXPECT_EQ(fromSystemAnsi("\x80 \xE9"), u"\u20AC \u00E9");
  EXPECT_EQ(fromSystemAnsi("a\0b"), u"a");
}

// The real limit is 0x7FFFFFFF; a smaller one reaches the same refusal without gigabytes.
TEST(TextConversionTest, ATextLongerThanTheLimitIsRefused) {
  for (const auto& convert : {+[] { toThreadAnsi(u"abcd", 3); }, +[] { fromThreadAnsi("abcd", 3); },
                              +[] { ThreadAnsiText(u"abcd", 3); },
                              +[] {
                                std::u16string target;
                                assignFromThreadAnsi(target, "abcd", 3);
                              }}) {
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
