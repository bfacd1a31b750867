#include "decodeZELTString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr char apostrophe = '\'';

// What a tokenizer holds, in a form a failure prints whole.
std::vector<std::string> tokensOf(const decodeZELTString& decoded) {
  return std::vector<std::string>(decoded.tokens.begin(),
                                  decoded.tokens.begin() + decoded.tokenCount);
}

std::string numbersUpTo(int last) {
  std::string text;
  for (int number = 0; number <= last; ++number) text += std::to_string(number) + " ";
  text.pop_back();
  return text;
}

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

std::vector<std::string> numberTokens(int count) {
  std::vector<std::string> tokens;
  for (int number = 0; number < count; ++number) tokens.push_back(std::to_string(number));
  return tokens;
}

// Every entry from tokenCount on is an empty text, whatever the text was.
void expectEmptyTail(const decodeZELTString& decoded) {
  for (auto i = decoded.tokenCount; i < decodeZELTString::maxTokens; ++i) {
    ASSERT_NE(decoded.tokens[i], nullptr) << "entry " << i;
    EXPECT_STREQ(decoded.tokens[i], "") << "entry " << i;
  }
}

struct SplitCase {
  std::string text;
  std::vector<std::string> tokens;
  char quote = apostrophe;
};

const SplitCase splitCases[] = {
    {"NS 1 2 'hello world' 3 h r", {"NS", "1", "2", "hello world", "3", "h", "r"}},
    {"NS 1 2 '' 3 h r", {"NS", "1", "2", "", "3", "h", "r"}},
    {" a b", {"", "a", "b"}},
    {"a  b ", {"a", "b"}},
    {"'x'", {"", "x"}},
    {"ab'cd ef'", {"ab", "cd ef"}},
    {"a 'b c", {"a", "b c"}},
    {"'ab'cd", {"", "ab", "cd"}},
    {"'it''s'", {"", "it", "s"}},
    {"a\tb c", {"a\tb", "c"}},
    // Quote pairs need no blanks around them, an empty pair included.
    {"a''b", {"a", "", "b"}},
    {"''", {"", ""}},
    {"'", {""}},
    {"   ", {""}},
    {"a'  'b", {"a", "  ", "b"}},
    // Any character may be the quote character; the apostrophe is then ordinary.
    {"say \"it's here\" now", {"say", "it's here", "now"}, '"'},
    {"x|a b|y", {"x", "a b", "y"}, '|'},
    // A blank as the quote character opens and closes quotes, so two in a row are an empty pair.
    {"a  b", {"a", "", "b"}, ' '},
    {"a b c", {"a", "b", "c"}, ' '},
    // Bytes above 0x7F are ordinary, whether char is signed or not.
    {"caf\xE9 \xFF'\xE9 \xE9'", {"caf\xE9", "\xFF", "\xE9 \xE9"}},
    {numbersUpTo(30), numberTokens(31)},
    {numbersUpTo(31), numberTokens(32)},
    {numbersUpTo(32), numberTokens(32)},
    {numbersUpTo(39), numberTokens(32)},
    // The bound counts empty tokens too, and it ends the scan also inside a quote.
    {repeated("''", 31) + "'x y'", std::vector<std::string>(32, "")},
    {repeated("''", 40), std::vector<std::string>(32, "")},
    {numbersUpTo(30) + " 'last one' 'dropped one'",
     [] {
       auto tokens = numberTokens(31);
       tokens.push_back("last one");
       return tokens;
     }()},
};

TEST(DecodeZELTStringTest, SplitsAsTheRulesSay) {
  for (const auto& c : splitCases) {
    SCOPED_TRACE("text [" + c.text + "] quote [" + std::string(1, c.quote) + "]");
    const decodeZELTString decoded(c.text.c_str(), c.quote);
    EXPECT_EQ(tokensOf(decoded), c.tokens);
    EXPECT_EQ(decoded.quote, c.quote);
    expectEmptyTail(decoded);
  }
}

TEST(DecodeZELTStringTest, TokensPointIntoOneCopyOfTheText) {
  std::string text = "NS 1 2 'hello world' 3 h r";
  const decodeZELTString decoded(text.c_str(), apostrophe);
  text.assign(text.size(), '#');
  ASSERT_NE(decoded.buffer, nullptr);
  const char* const copy = decoded.buffer.get();
  for (int i = 0; i < decoded.tokenCount; ++i) {
    EXPECT_GE(decoded.tokens[i], copy) << "token " << i;
    EXPECT_LT(decoded.tokens[i], copy + text.size()) << "token " << i;
  }
  // Each separator and each quote character of the copy became the end of a token.
  std::string ends = "NS|1|2||hello world||3|h|r";
  std::replace(ends.begin(), ends.end(), '|', '\0');
  EXPECT_EQ(std::string(copy, text.size()), ends);
  EXPECT_EQ(tokensOf(decoded),
            (std::vector<std::string>{"NS", "1", "2", "hello world", "3", "h", "r"}));
}

TEST(DecodeZELTStringTest, TheScanEndsWhereA33rdTokenWouldStart) {
  const auto text = numbersUpTo(31) + " z 'x y'";
  const decodeZELTString decoded(text.c_str(), apostrophe);
  ASSERT_EQ(decoded.tokenCount, 32);
  EXPECT_STREQ(decoded.tokens[31], "31");
  // The blank before the dropped token was a separator already; what follows it is left as the
  // text had it, its quote characters and blanks included.
  const char* const rest = decoded.tokens[31] + 3;
  const char* const end = decoded.buffer.get() + text.size();
  EXPECT_EQ(std::string(rest, end), "z 'x y'");
}

TEST(DecodeZELTStringTest, NullAndEmptyTextsHaveNoTokensAndNoCopy) {
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(text ? "empty text" : "null text");
    const decodeZELTString decoded(text, apostrophe);
    EXPECT_EQ(decoded.tokenCount, 0);
    EXPECT_EQ(decoded.buffer, nullptr);
    expectEmptyTail(decoded);
  }
}

TEST(DecodeZELTStringTest, TextsHaveNoLengthLimit) {
  const std::string word(100000, 'w');
  const std::string quoted(70000, ' ');
  const decodeZELTString decoded((word + " '" + quoted + "' end").c_str(), apostrophe);
  EXPECT_EQ(tokensOf(decoded), (std::vector<std::string>{word, quoted, "end"}));
}

}  // namespace
