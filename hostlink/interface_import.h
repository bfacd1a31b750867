// The client's calls into the interface library that comes with the host.
#pragma once

#include "platform.h"

namespace hostlink {

// Ordinal 2. 0 when the library or its operation cannot be found.
int interfaceSend(platform::WindowHandle hostWindow, int message, int wParam, char* buffer,
                  int mode, int length);
// Ordinal 1. 0 when the library or its operation cannot be found.
platform::MessageResult interfaceReceive(platform::WindowHandle window, platform::WParam wParam,
                                         platform::LParam lParam);

}  // namespace hostlink
