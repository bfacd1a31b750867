// The demo: the demo infodriver against the host emulator, step by step, with the protocol
// trace and the driver's events printed as they happen.
#pragma once

#include <ostream>

namespace demo {

// 0 when every step happened as expected, 1 otherwise.
int runDemo(std::ostream& out);

}  // namespace demo
