#include <gtest/gtest.h>

#include "platform.h"
#include "test_module/test_module.h"

namespace platform::testing {
namespace {

using Answer = int (*)();
using Twice = int (*)(int);

TEST(Modules, ExportsAreFoundByNameAndByOrdinal) {
  provideTestModule();
  const auto module = loadModule("PLATFORM_TEST_MODULE.DLL");
  ASSERT_NE(module, nullptr);
  const auto answer = reinterpret_cast<Answer>(moduleSymbol(module, "testModuleAnswer"));
  const auto twice = reinterpret_cast<Twice>(moduleOrdinal(module, 2));
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(moduleOrdinal(module, 1), reinterpret_cast<void*>(answer));
  EXPECT_EQ(moduleSymbol(module, "noSuchExport"), nullptr);
  EXPECT_EQ(moduleOrdinal(module, 3), nullptr);
  EXPECT_TRUE(freeModule(module));
}

// What a diagnostic about a module that was not found names: the file that was looked for.
TEST(Modules, NamesTheFileItLooksFor) { EXPECT_EQ(moduleFileName(testModuleName), testModuleFile); }

TEST(Modules, AMissingModuleGivesNull) {
  EXPECT_EQ(loadModule("no_such_module_anywhere.dll"), nullptr);
}

}  // namespace
}  // namespace platform::testing
