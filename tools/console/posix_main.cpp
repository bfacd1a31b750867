// zelt-console on Linux: no other process can reach the host emulator here, so the demo's
// infodriver runs beside it to be driven by hand.
#include "console_program.h"

int main(int argc, char** argv) { return console::runConsoleProgram(argc, argv, true); }
