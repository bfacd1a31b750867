#include "interface_import.h"

#include "host_libraries.h"

namespace hostlink {
namespace {

// The library stays loaded for the life of the process once found, as an imported one does.
void* interfaceOrdinal(unsigned short ordinal) {
  static const auto library = platform::loadModule(interfaceLibraryName);
  return library ? platform::moduleOrdinal(library, ordinal) : nullptr;
}

}  // namespace

int interfaceSend(platform::WindowHandle hostWindow, int message, int wParam, char* buffer,
                  int mode, int length) {
  static const auto send =
      reinterpret_cast<InterfaceSendFunction>(interfaceOrdinal(interfaceSendOrdinal));
  return send ? send(hostWindow, message, wParam, buffer, mode, length) : 0;
}

platform::MessageResult interfaceReceive(platform::WindowHandle window, platform::WParam wParam,
                                         platform::LParam lParam) {
  static const auto receive =
      reinterpret_cast<InterfaceReceiveFunction>(interfaceOrdinal(interfaceReceiveOrdinal));
  return receive ? receive(window, wParam, lParam) : 0;
}

}  // namespace hostlink
