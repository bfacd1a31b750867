// The host console as a program: the host emulator serving the devices it is given, its trace
// printed live, and commands from the terminal or a script file; or the conformance suite.
#pragma once

namespace console {

// With --demo-driver, the demo's infodriver runs in the same process for each device, on the
// program's main thread, so that there is an infodriver to drive without one of one's own.
// Returns the program's exit code.
int runConsoleProgram(int argc, char** argv);

}  // namespace console
