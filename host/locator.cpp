#include "locator.h"

#include "host_directory.h"

// Every host is asked in turn; the first that serves the device answers with its window for it.
extern "C" platform::WindowHandle PLATFORM_CALLBACK infoHwnd(int device) {
  for (const auto window : host::hostWindows()) {
    if (const auto served = host::deviceWindow(window, device)) return served;
  }
  return nullptr;
}
