// A POSIX process can inherit one name in several spellings, which Windows cannot hold; the
// stand-in reads the spelling asked for first and makes them one variable when it changes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform.h"

namespace platform {
namespace {

constexpr char upper[] = "ZELT_SPELLINGS_TEST";
constexpr char lower[] = "zelt_spellings_test";
constexpr char mixed[] = "Zelt_Spellings_Test";

class EnvironmentSpellingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv(upper, "upper", 1);
    ::setenv(lower, "lower", 1);
  }
  void TearDown() override {
    ::unsetenv(upper);
    ::unsetenv(lower);
    ::unsetenv(mixed);
  }
};

TEST_F(EnvironmentSpellingsTest, ReadsTheSpellingAskedForFirst) {
  EXPECT_EQ(environmentVariable(upper), "upper");
  EXPECT_EQ(environmentVariable(lower), "lower");
  // Neither is spelt so: the first in the environment, the one set first.
  EXPECT_EQ(environmentVariable(mixed), "upper");
}

TEST_F(EnvironmentSpellingsTest, ChangingMakesOneVariable) {
  setEnvironmentVariable(mixed, "one");
  EXPECT_EQ(std::getenv(upper), nullptr);
  EXPECT_EQ(std::getenv(lower), nullptr);
  EXPECT_STREQ(std::getenv(mixed), "one");
  setEnvironmentVariable(upper, std::nullopt);
  EXPECT_EQ(environmentVariable(mixed), std::nullopt);
}

}  // namespace
}  // namespace platform
