#include "host_directory.h"

#include <windows.h>

#include "control_messages.h"

namespace host {

// Windows finds host windows by class among all top-level windows, so nothing is kept.
void announceHostWindow(platform::WindowHandle) {}
void withdrawHostWindow(platform::WindowHandle) {}

platform::WindowHandle firstDeviceWindow(int device) {
  HWND host = nullptr;
  while ((host = FindWindowExA(nullptr, host, hostWindowClass, nullptr)) != nullptr) {
    if (const auto served = SendMessageA(host, hostServesDevice, static_cast<WPARAM>(device), 0)) {
      return reinterpret_cast<platform::WindowHandle>(served);
    }
  }
  return nullptr;
}

}  // namespace host
