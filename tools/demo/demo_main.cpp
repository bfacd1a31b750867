// zelt-demo: an infodriver against the host emulator, step by step. Exits 0 only when every
// step happened as expected.
#include <iostream>

#include "demo_run.h"

int main() { return demo::runDemo(std::cout); }
