#include "test_module/test_module.h"

namespace platform::testing {

const char* const testModuleFile = "platform_test_module.dll";

// The DLL is built beside the test executable, where LoadLibraryA looks first.
void provideTestModule() {}

}  // namespace platform::testing
