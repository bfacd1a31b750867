#include "test_module/test_module.h"

namespace platform::testing {

// The DLL is built beside the test executable, where LoadLibraryA looks first.
void provideTestModule() {}

}  // namespace platform::testing
