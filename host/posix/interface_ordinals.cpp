// The interface library's ordinals as a shared library exports them: by name, "zelt_ordinal_<n>".
#include "host_libraries.h"
#include "interface_exports.h"

extern "C" platform::MessageResult zelt_ordinal_1(platform::WindowHandle window,
                                                  platform::WParam wParam,
                                                  platform::LParam lParam) {
  return zeltInterfaceReceive(window, wParam, lParam);
}

extern "C" int zelt_ordinal_2(platform::WindowHandle hostWindow, int message, int wParam,
                              char* buffer, int mode, int length) {
  return zeltInterfaceSend(hostWindow, message, wParam, buffer, mode, length);
}

static_assert(hostlink::interfaceReceiveOrdinal == 1 && hostlink::interfaceSendOrdinal == 2);
