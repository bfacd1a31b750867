// A module with two exports, loaded by name in the module tests: a real DLL beside the test on
// Windows, an entry of the stand-in's module table on POSIX.
#pragma once

extern "C" {
int testModuleAnswer();
int testModuleTwice(int value);
}

namespace platform::testing {

inline constexpr const char* testModuleName = "platform_test_module.dll";
// The file that loading testModuleName looks for, as the target names its libraries.
extern const char* const testModuleFile;
// Makes the module loadable by testModuleName; what that takes depends on the target.
void provideTestModule();

}  // namespace platform::testing
