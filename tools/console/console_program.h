// The host console as a program: the host emulator serving the devices it is given, its trace
// printed live, and commands from the terminal or a script file.
#pragma once

namespace console {

// With the demo driver, the demo's infodriver runs in the same process for each device, on
// the program's main thread, so that there is an infodriver to drive where no other process can
// connect. Returns the program's exit code.
int runConsoleProgram(int argc, char** argv, bool withDemoDriver);

}  // namespace console
