#include "locator.h"

#include "control_messages.h"
#include "host_directory.h"

// Every host is asked in turn; the first that serves the device answers with its window for it.
extern "C" platform::WindowHandle PLATFORM_CALLBACK infoHwnd(int device) {
  for (const auto window : host::hostWindows()) {
    if (const auto answer = platform::sendMessage(window, host::hostServesDevice,
                                                  static_cast<platform::WParam>(device), 0)) {
      return reinterpret_cast<platform::WindowHandle>(answer);
    }
  }
  return nullptr;
}
