#include "test_module.h"

extern "C" {
int testModuleAnswer() { return 42; }
int testModuleTwice(int value) { return 2 * value; }
}
