// The client's calls into the interface library that comes with the host. On Windows they are
// imported by ordinal, so the client loads only where the library is; on POSIX they are looked
// up in the stand-in's module table, where a missing library or operation answers 0.
#pragma once

#include "platform.h"

namespace hostlink {

// Ordinal 2.
int interfaceSend(platform::WindowHandle hostWindow, int message, int wParam, char* buffer,
                  int mode, int length);
// Ordinal 1.
platform::MessageResult interfaceReceive(platform::WindowHandle window, platform::WParam wParam,
                                         platform::LParam lParam);

}  // namespace hostlink
