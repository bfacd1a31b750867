#include "locator.h"

#include "host_directory.h"

// Every host is asked in turn; the first that serves the device answers for it.
extern "C" platform::WindowHandle PLATFORM_CALLBACK infoHwnd(int device) {
  for (const auto window : host::hostWindows()) {
    if (host::servesDevice(window, device)) return window;
  }
  return nullptr;
}
