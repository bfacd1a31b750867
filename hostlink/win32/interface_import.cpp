// The interface library imported by ordinal, as the host ships it: the loader binds ordinals 1
// and 2 of ZELTIF32.dll when the client's module loads, and the client cannot load without it.
// The import library maps each name to its ordinal.
#include "interface_import.h"

#include "interface_exports.h"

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
