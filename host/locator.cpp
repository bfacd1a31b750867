#include "locator.h"

#include "control_messages.h"
#include "host_directory.h"

// Every host is asked in turn; the first that serves the device answers for it.
extern "C" platform::WindowHandle PLATFORM_CALLBACK infoHwnd(int device) {
  for (const auto window : host::hostWindows()) {
    if (platform::sendMessage(window, host::hostServesDevice, static_cast<platform::WParam>(device),
                              0) == 1) {
      return window;
    }
  }
  return nullptr;
}
