#include "locator.h"

#include "host_directory.h"

// Every host is asked in turn; the first that serves the device answers with its window for it.
extern "C" platform::WindowHandle PLATFORM_CALLBACK infoHwnd(int device) {
  return host::firstDeviceWindow(device);
}
