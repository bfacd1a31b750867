// zelt-console on Windows: any infodriver process on the machine connects to the host.
#include "console_program.h"

int main(int argc, char** argv) { return console::runConsoleProgram(argc, argv, false); }
