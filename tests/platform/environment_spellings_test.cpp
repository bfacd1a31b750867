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

// Read together with others, each name still finds the spelling asked for first, wherever it
// stands in the environment, and otherwise the first spelling there.
TEST_F(EnvironmentSpellingsTest, ReadTogetherEachFindsItsOwnSpellingFirst) {
  ::setenv(mixed, "mixed", 1);
  const char* const names[] = {lower, mixed, "ZELT_SPELLINGS_TESt", upper};
  const char* const expected[] = {"lower", "mixed", "upper", "upper"};
  char buffers[4][16];
  EnvironmentRead reads[4];
  for (int i = 0; i < 4; ++i) reads[i] = {names[i], buffers[i], sizeof buffers[i], std::nullopt};
  environmentVariables(reads);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(reads[i].length.has_value());
    EXPECT_STREQ(buffers[i], expected[i]);
  }
}

TEST_F(EnvironmentSpellingsTest, ChangingMakesOneVariable) {
  setEnvironmentVariable(mixed, "one");
  EXPECT_EQ(std::getenv(upper), nullptr);
  EXPECT_EQ(std::getenv(lower), nullptr);
  EXPECT_STREQ(std::getenv(mixed), "one");
  setEnvironmentVariable(upper, std::nullopt);
  EXPECT_EQ(environmentVariable(mixed), std::nullopt);
}

// A name that another begins with, or that begins with another, is a name of its own, whatever
// follows in it, characters beyond ASCII too.
TEST(EnvironmentNamesTest, OnlyTheWholeNameIsTheVariable) {
  const char* const names[] = {"ZELT_PREFIX_TES", "ZELT_PREFIX_TESTX", "ZELT_PREFIX_TEST\xC9"};
  const char* const values[] = {"shorter", "longer", "beyond"};
  for (int i = 0; i < 3; ++i) ::setenv(names[i], values[i], 1);
  EXPECT_EQ(environmentVariable("zelt_prefix_test"), std::nullopt);
  EXPECT_EQ(environmentVariable("zelt_prefix_tes"), "shorter");
  EXPECT_EQ(environmentVariable("zelt_prefix_testx"), "longer");
  EXPECT_EQ(environmentVariable("zelt_prefix_te"), std::nullopt);
  for (const char* name : names) ::unsetenv(name);
}

}  // namespace
}  // namespace platform
