// On POSIX a DLL's name stands for a shared library, looked for by the name that Linux gives
// such a file.
#include <gtest/gtest.h>

#include "platform.h"

namespace platform::testing {
namespace {

TEST(ModuleFile, ADllNameIsItsSharedLibrary) {
  for (const auto& [name, file] : {
           std::pair{"tramlox.dll", "libtramlox.so"},
           std::pair{"ZELTIF32.dll", "libzeltif32.so"},
           std::pair{"ZELTIF32.DLL", "libzeltif32.so"},
           std::pair{"plain", "libplain.so"},
           std::pair{".dll", "lib.dll.so"},
           std::pair{"/opt/zelt/lib/libtramlox.so", "/opt/zelt/lib/libtramlox.so"},
           std::pair{"lib/Tramlox.dll", "lib/Tramlox.dll"},
       }) {
    EXPECT_EQ(moduleFileName(name), file) << name;
  }
}

}  // namespace
}  // namespace platform::testing
