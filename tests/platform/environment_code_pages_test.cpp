// Environment names read in whichever ANSI code page the process has chosen, which only the
// stand-in lets a test choose. The pairs beyond Latin-1 are those Windows's upper-case table
// (as Wine has it) joins or keeps apart.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform.h"
#include "posix/stand_in.h"

namespace platform::posix {
namespace {

struct NamePair {
  unsigned codePage;
  const char* stored;
  const char* asked;
  bool same;
};

const NamePair pairs[] = {
    {codePage::cyrillic, "ZELT_ORCENV\xE1", "ZELT_ORCENV\xC1", true},         // be
    {codePage::centralEuropean, "ZELT_ORCENV\xB9", "ZELT_ORCENV\xA5", true},  // a with ogonek
    {codePage::utf8, "ZELT_ORCENV\u00E9", "ZELT_ORCENV\u00C9", true},         // e with acute
    {codePage::utf8, "ZELT_ORCENV\u2C65", "ZELT_ORCENV\u023A",
     true},                                                        // a with stroke: 3 and 2 bytes
    {codePage::utf8, "ZELT_ORCENV\u0131", "ZELT_ORCENVI", false},  // dotless i
    {codePage::utf8, "ZELT_ORCENV\u017F", "ZELT_ORCENVS", false},  // long s
    {codePage::utf8, "ZELT_ORCENV\u03C2", "ZELT_ORCENV\u03A3", false},  // final sigma
    {codePage::utf8, "ZELT_ORCENV\u01C5", "ZELT_ORCENV\u01C4", false},  // title-case digraph
    {codePage::utf8, "ZELT_ORCENV\u1F80", "ZELT_ORCENV\u1F88", true},   // with ypogegrammeni
};

TEST(EnvironmentCodePagesTest, NamesIgnoreCaseInTheProcessCodePage) {
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::to_string(pair.codePage) + ": " + pair.stored + " / " + pair.asked);
    ASSERT_TRUE(setProcessAnsiCodePage(pair.codePage));
    setEnvironmentVariable(pair.stored, "found");
    EXPECT_EQ(environmentVariable(pair.asked),
              pair.same ? std::optional<std::string>("found") : std::nullopt);
    setEnvironmentVariable(pair.asked, std::nullopt);
    setEnvironmentVariable(pair.stored, std::nullopt);
  }
  ASSERT_TRUE(setProcessAnsiCodePage(codePage::westernEuropean));
}

}  // namespace
}  // namespace platform::posix
