// zelt-console: any infodriver process of the machine (on Linux, of the session) connects to
// its host. With --demo-driver the demo's infodriver also runs in this process, one per device.
#include "console_program.h"

int main(int argc, char** argv) { return console::runConsoleProgram(argc, argv); }
