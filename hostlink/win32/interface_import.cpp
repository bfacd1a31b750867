// The interface library imported by ordinal, as the host ships it: the loader binds ordinals 1
// and 2 of ZELTIF32.dll when the client's module loads, and the client cannot load without it.
// The names below exist only for the link; the import library maps each to its ordinal.
#include "interface_import.h"

extern "C" {
platform::MessageResult PLATFORM_CALLBACK zeltInterfaceReceive(platform::WindowHandle window,
                                                               platform::WParam wParam,
                                                               platform::LParam lParam);
int PLATFORM_CALLBACK zeltInterfaceSend(platform::WindowHandle hostWindow, int message, int wParam,
                                        char* buffer, int mode, int length);
}

namespace hostlink {

int interfaceSend(platform::WindowHandle hostWindow, int message, int wParam, char* buffer,
                  int mode, int length) {
  return zeltInterfaceSend(hostWindow, message, wParam, buffer, mode, length);
}

platform::MessageResult interfaceReceive(platform::WindowHandle window, platform::WParam wParam,
                                         platform::LParam lParam) {
  return zeltInterfaceReceive(window, wParam, lParam);
}

}  // namespace hostlink
