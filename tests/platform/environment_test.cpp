#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "platform.h"

namespace platform {
namespace {

constexpr char variable[] = "ZELT_PLATFORM_ENVIRONMENT_TEST";

struct Step {
  const char* what;
  std::optional<std::string> value;  // removes the variable when empty
};

// One variable through each state in turn: an empty value must stay apart from an absent one,
// and a value longer than a first guess at its size must come back whole.
const Step steps[] = {
    {"defined empty", ""},
    {"given a value", "value"},
    {"given a long value", std::string(300, 'v')},
    {"removed", std::nullopt},
};

TEST(EnvironmentTest, ReadsWhatWasSet) {
  EXPECT_EQ(environmentVariable(variable), std::nullopt) << "before any step";
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    setEnvironmentVariable(variable, step.value);
    EXPECT_EQ(environmentVariable(variable), step.value);
  }
}

// Names are compared without regard to case, as Windows compares them: every spelling reaches
// the one variable, for reading, changing and removing it.
TEST(EnvironmentTest, NamesIgnoreCase) {
  setEnvironmentVariable("ZELT_Platform_Case_Test", "first");
  EXPECT_EQ(environmentVariable("zelt_platform_case_test"), "first");
  EXPECT_EQ(environmentVariable("ZELT_PLATFORM_CASE_TEST"), "first");
  setEnvironmentVariable("ZELT_PLATFORM_CASE_TEST", "second");
  EXPECT_EQ(environmentVariable("ZELT_Platform_Case_Test"), "second");
  EXPECT_EQ(environmentVariable("zelt_platform_case_test"), "second");
  setEnvironmentVariable("zelt_platform_case_test", std::nullopt);
  EXPECT_EQ(environmentVariable("ZELT_Platform_Case_Test"), std::nullopt);
  EXPECT_EQ(environmentVariable("ZELT_PLATFORM_CASE_TEST"), std::nullopt);
}

struct NamePair {
  const char* stored;
  const char* asked;
  bool same;
};

void expectFound(const NamePair& pair) {
  SCOPED_TRACE(std::string(pair.stored) + " / " + pair.asked);
  setEnvironmentVariable(pair.stored, "found");
  EXPECT_EQ(environmentVariable(pair.asked),
            pair.same ? std::optional<std::string>("found") : std::nullopt);
  setEnvironmentVariable(pair.stored, std::nullopt);
  EXPECT_EQ(environmentVariable(pair.stored), std::nullopt);
}

// Beyond ASCII too, in the process's ANSI code page (1252 here), each character on its own:
// no accent is dropped and no character becomes two.
TEST(EnvironmentTest, NamesIgnoreCaseBeyondAscii) {
  char16_t unit = 0;
  ASSERT_EQ(multiByteToWideChar(codePage::processAnsi, 0, "\x9F", 1, &unit, 1), 1);
  ASSERT_EQ(unit, u'\u0178') << "the ANSI code page is not 1252";
  const NamePair pairs[] = {
      {"ZELT_ORCENV\xE9", "ZELT_ORCENV\xC9", true},  // e and E with acute accent
      {"ZELT_ORCENV\xC9", "zelt_orcenv\xE9", true},  // and the other way round
      {"ZELT_ORCENV\xFF", "ZELT_ORCENV\x9F", true},  // y with diaeresis, upper case outside Latin-1
      {"ZELT_ORCENV\x9A", "ZELT_ORCENV\x8A", true},  // s with caron
      {"ZELT_ORCENV\xE6", "ZELT_ORCENV\xC6", true},  // ae
      {"ZELT_ORCENV\xE9", "ZELT_ORCENVE", false},    // the accent counts
      {"ZELT_ORCENV\xDF", "ZELT_ORCENVSS", false},   // sharp s stays one character
      {"ZELT_ORCENV\xF0", "ZELT_ORCENV\xD0", true},  // eth
  };
  for (const auto& pair : pairs) expectFound(pair);
}

// Read together, each variable comes back as reading it alone gives it: in any spelling, beyond
// ASCII too, defined empty apart from absent, and a value too long for its buffer as the size
// it needs.
TEST(EnvironmentTest, SeveralReadTogetherAsEachAlone) {
  setEnvironmentVariable("ZELT_TOGETHER_A", "alpha");
  setEnvironmentVariable("ZELT_TOGETHER_EMPTY", "");
  setEnvironmentVariable("ZELT_TOGETHER_LONG", std::string(40, 'l'));
  setEnvironmentVariable("ZELT_TOGETHER_\xC9", "accent");
  struct Case {
    const char* name;
    std::size_t size;
    std::optional<std::size_t> length;
    const char* value;
  };
  const Case cases[] = {
      {"zelt_together_a", 16, 5, "alpha"},
      {"ZELT_TOGETHER_EMPTY", 16, 0, ""},
      {"ZELT_TOGETHER_ABSENT", 16, std::nullopt, nullptr},
      {"ZELT_TOGETHER_LONG", 16, 41, nullptr},
      {"zelt_together_\xE9", 16, 6, "accent"},
      {"ZELT_TOGETHER_A", 6, 5, "alpha"},
  };
  char buffers[std::size(cases)][16];
  EnvironmentRead reads[std::size(cases)];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    reads[i] = {cases[i].name, buffers[i], cases[i].size, 99};
  }
  environmentVariables(reads);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(reads[i].length, cases[i].length);
    if (cases[i].value) {
      EXPECT_STREQ(buffers[i], cases[i].value);
    }
  }
  for (const char* name :
       {"ZELT_TOGETHER_A", "ZELT_TOGETHER_EMPTY", "ZELT_TOGETHER_LONG", "ZELT_TOGETHER_\xC9"}) {
    setEnvironmentVariable(name, std::nullopt);
  }
}

}  // namespace
}  // namespace platform
