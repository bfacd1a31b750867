#include "path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace config::testing {
namespace {

// Paths short enough for the stack, and long ones that outgrow it on the way, some of them cut
// back to a root and extended again, as a lookup does for each file under one root.
struct PathCase {
  const char* what;
  std::vector<std::string> parts;
  std::size_t keep;  // cut back to this many characters after the parts, then append `tail`
  std::string tail;
};

const std::string longRoot(700, 'r');
const std::string nearlyFull(638, 'n');

const PathCase pathCases[] = {
    {"a short root and a file", {"d:\\ctl", "\\", "pivo.ini"}, 6, "\\mirnat.ini"},
    {"nothing at all", {}, 0, ""},
    {"a root that fills the stack exactly", {nearlyFull, "xy"}, 638, "\\a.ini"},
    {"a long root", {longRoot, "\\", "pivo.ini"}, 700, "\\mirnat.ini"},
    {"a long path cut back to a short root", {"d:\\ctl", longRoot}, 6, "\\pivo.ini"},
    {"a short root grown long by the file", {"d:\\ctl"}, 6, "\\" + longRoot},
};

TEST(PathText, HoldsWhatWasAppendedAndCutBack) {
  for (const auto& c : pathCases) {
    SCOPED_TRACE(c.what);
    PathText path;
    std::string expected;
    for (const auto& part : c.parts) {
      path.append(part);
      expected += part;
    }
    EXPECT_EQ(path.view(), expected);
    EXPECT_EQ(std::string(path.c_str()), expected);
    path.truncate(c.keep);
    path.append(c.tail);
    expected = expected.substr(0, c.keep) + c.tail;
    EXPECT_EQ(path.size(), expected.size());
    EXPECT_EQ(std::string(path.c_str()), expected);
  }
}

}  // namespace
}  // namespace config::testing
