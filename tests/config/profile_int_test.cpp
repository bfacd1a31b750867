#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ccConfig.h"
#include "config_case.h"

namespace config::testing {
namespace {

struct ProfileIntCase {
  const char* what;
  const char* file;   // relative to the root
  MaybeText initial;  // nothing: no file
  std::int32_t defaultValue;
  bool writeDefault;
  std::int32_t expected;
  MaybeText expectedAfter;
};

const ProfileIntCase profileIntCases[] = {
    {"writes the default where there was no file",
     "values.ini",
     {},
     42,
     true,
     42,
     "[Section]\r\nKey=42\r\n"},
    {"writes a negative default as a signed decimal",
     "values.ini",
     {},
     -5,
     true,
     -5,
     "[Section]\r\nKey=-5\r\n"},
    {"adds the key to its section", "values.ini", "[Section]\r\nOther=1\r\n", 42, true, 42,
     "[Section]\r\nOther=1\r\nKey=42\r\n"},
    // A key whose value reads as the default is written too: it then holds the default itself.
    {"writes the default over a value that reads as it", "values.ini",
     "[Section]\r\nKey=+42 apples\r\n", 42, true, 42, "[Section]\r\nKey=42\r\n"},
    {"never writes over another value", "values.ini", "[Section]\r\nKey = 7 \r\n", 42, true, 7,
     "[Section]\r\nKey = 7 \r\n"},
    {"writes nothing unless asked", "values.ini", {}, 42, false, 42, {}},
    {"writes nothing unless asked, also over the same value", "values.ini",
     "[Section]\r\nKey = 42 \r\n", 42, false, 42, "[Section]\r\nKey = 42 \r\n"},
    {"takes the file name with its directories", "sub\\dir\\values.ini", "[Section]\r\nKey=17\r\n",
     42, true, 17, "[Section]\r\nKey=17\r\n"},
    {"writes into a file under directories", "sub\\dir\\values.ini", "[Other]\r\nKey=17\r\n", 42,
     true, 42, "[Other]\r\nKey=17\r\n[Section]\r\nKey=42\r\n"},
};

TEST(ProfileIntTest, ReadsUnderTheRootAndWritesTheDefaultWhenAsked) {
  for (const auto& c : profileIntCases) {
    SCOPED_TRACE(c.what);
    // No layout and no ConfigPath: the root is WINDIR, here the case's own directory.
    const ConfigCase world({.windir = "@"}, {});
    const auto file = world.file(c.file).string();
    std::filesystem::create_directories(world.file(c.file).parent_path());
    replaceFile(file, c.initial);
    EXPECT_EQ(ccConfig::profileInt(c.file, "Section", "Key", c.defaultValue, c.writeDefault),
              c.expected);
    EXPECT_EQ(fileContent(file), c.expectedAfter);
  }
}

}  // namespace
}  // namespace config::testing
