// An exception that leaves a window procedure, caught by the thread's own code before the thread
// ends. Only the stand-in runs procedures inside frames of its own, through which an exception
// can pass; on Windows the system's frames lie between the message loop and the procedure, and
// an exception cannot cross them (a build with DWARF unwinding terminates), so there a procedure
// must not throw and the case does not arise.
#include "ending_owner.h"

namespace platform::testing {

INSTANTIATE_TEST_SUITE_P(ExceptionCaughtByTheThread, ThreadEnd,
                         ::testing::Values(Ending::exceptionCaughtByTheThread));

}  // namespace platform::testing
