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

}  // namespace
}  // namespace platform
