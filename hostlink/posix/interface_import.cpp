#include "interface_import.h"

#include <atomic>

#include "host_libraries.h"

namespace hostlink {
namespace {

// The library stays loaded for the life of the process once found, as an imported one does.
// Until then every call looks again: a host whose library comes later is still reached.
void* interfaceOrdinal(std::atomic<void*>& found, unsigned short ordinal) {
  if (auto* const function = found.load(std::memory_order_acquire)) return function;
  const auto library = platform::loadModule(interfaceLibraryName);
  if (!library) return nullptr;
  auto* const function = platform::moduleOrdinal(library, ordinal);
  if (function) {
    found.store(function, std::memory_order_release);
  } else {
    platform::freeModule(library);
  }
  return function;
}

}  // namespace

int interfaceSend(platform::WindowHandle hostWindow, int message, int wParam, char* buffer,
                  int mode, int length) {
  static std::atomic<void*> found{nullptr};
  const auto send =
      reinterpret_cast<InterfaceSendFunction>(interfaceOrdinal(found, interfaceSendOrdinal));
  return send ? send(hostWindow, message, wParam, buffer, mode, length) : 0;
}

platform::MessageResult interfaceReceive(platform::WindowHandle window, platform::WParam wParam,
                                         platform::LParam lParam) {
  static std::atomic<void*> found{nullptr};
  const auto receive =
      reinterpret_cast<InterfaceReceiveFunction>(interfaceOrdinal(found, interfaceReceiveOrdinal));
  return receive ? receive(window, wParam, lParam) : 0;
}

}  // namespace hostlink
