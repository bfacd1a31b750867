#include "host_directory.h"

#include "control_messages.h"
#include "posix/stand_in.h"

namespace host {

// As on Windows, host windows are found by their class among the top-level windows of every
// process of the session, so nothing is kept.
void announceHostWindow(platform::WindowHandle) {}
void withdrawHostWindow(platform::WindowHandle) {}

platform::WindowHandle firstDeviceWindow(int device) {
  for (const auto host : platform::posix::topLevelWindowsOfClass(hostWindowClass)) {
    const auto served =
        platform::sendMessage(host, hostServesDevice, static_cast<platform::WParam>(device), 0);
    if (served) return reinterpret_cast<platform::WindowHandle>(served);
  }
  return nullptr;
}

}  // namespace host
