// A lookup allocates nothing once its thread has looked once, whichever place gives the number,
// with the roots as long as a test's own directories make them.
#include <gtest/gtest.h>

#include "allocation_count.h"
#include "ccConfig.h"
#include "config_case.h"

namespace config::testing {
namespace {

const Variables layout{.ccRoot = "@\\ctl", .ccSystem = "sys1"};

struct AllocationCase {
  const char* what;
  Variables variables;
  MaybeText configFile;
  std::vector<Setting> settings;
  std::int32_t expected;
};

const AllocationCase allocationCases[] = {
    {"CC_WORKSTATION", {.ccRoot = "@\\ctl", .ccSystem = "sys1", .ccWorkstation = "12"}, {}, {}, 12},
    {"the layout's own file",
     layout,
     {},
     {{"ctl\\sys1\\config\\config\\system\\zelt_system.ini", "Network", "Workstation", "5"}},
     5},
    {"pivo.ini under ConfigPath",
     {},
     configPath("@\\cfg"),
     {{"cfg\\pivo.ini", "Network", "Workstation", "8"}},
     8},
    {"mirnat.ini under WINDIR", {}, {}, {{"windows\\mirnat.ini", "System", "Workstation", "4"}}, 4},
    {"nothing anywhere", {}, {}, {}, 0},
};

TEST(LookupAllocationsTest, NoneOnceWarmed) {
  for (const auto& c : allocationCases) {
    SCOPED_TRACE(c.what);
    const ConfigCase world(c.variables, c.configFile);
    world.write(c.settings);
    EXPECT_EQ(ccConfig::workstationNumber(), c.expected);
    const auto before = threadAllocations();
    const auto number = ccConfig::workstationNumber();
    EXPECT_EQ(threadAllocations() - before, 0u);
    EXPECT_EQ(number, c.expected);
  }
}

}  // namespace
}  // namespace config::testing
