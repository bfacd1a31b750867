#include "host_directory.h"

#include "posix/stand_in.h"

#include "control_messages.h"

namespace host {

// As on Windows, host windows are found by their class among the top-level windows of every
// process of the session, so nothing is kept.
void announceHostWindow(platform::WindowHandle) {}
void withdrawHostWindow(platform::WindowHandle) {}

std::vector<platform::WindowHandle> hostWindows() {
  return platform::posix::topLevelWindowsOfClass(hostWindowClass);
}

platform::WindowHandle deviceWindow(platform::WindowHandle hostWindow, int device) {
  return reinterpret_cast<platform::WindowHandle>(platform::sendMessage(
      hostWindow, hostServesDevice, static_cast<platform::WParam>(device), 0));
}

}  // namespace host
