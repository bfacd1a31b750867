#include "posix/stand_in.h"
#include "test_module/test_module.h"

namespace platform::testing {

const char* const testModuleFile = "libplatform_test_module.so";

void provideTestModule() {
  posix::ModuleExports exports;
  exports.byName = {{"testModuleAnswer", reinterpret_cast<void*>(&testModuleAnswer)},
                    {"testModuleTwice", reinterpret_cast<void*>(&testModuleTwice)}};
  exports.byOrdinal = {{1, reinterpret_cast<void*>(&testModuleAnswer)},
                       {2, reinterpret_cast<void*>(&testModuleTwice)}};
  posix::registerModule(testModuleName, std::move(exports));
}

}  // namespace platform::testing
