#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
