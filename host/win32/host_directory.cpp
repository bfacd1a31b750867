#include "host_directory.h"

#include <windows.h>

#include "control_messages.h"

namespace host {

// Windows finds host windows by class among all top-level windows, so nothing is kept.
void announceHostWindow(platform::WindowHandle) {}
void withdrawHostWindow(platform::WindowHandle) {}

std::vector<platform::WindowHandle> hostWindows() {
  std::vector<platform::WindowHandle> windows;
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, hostWindowClass, nullptr)) != nullptr) {
    windows.push_back(reinterpret_cast<platform::WindowHandle>(window));
  }
  return windows;
}

platform::WindowHandle deviceWindow(platform::WindowHandle hostWindow, int device) {
  return reinterpret_cast<platform::WindowHandle>(SendMessageA(
      reinterpret_cast<HWND>(hostWindow), hostServesDevice, static_cast<WPARAM>(device), 0));
}

}  // namespace host
