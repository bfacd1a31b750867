// Where the host locator looks for host windows. On Windows it finds them among the top-level
// windows by their class, in this process or another; the POSIX stand-in keeps a list.
#pragma once

#include <vector>

#include "platform.h"

namespace host {

inline constexpr const char* hostWindowClass = "ZeltHostEmulator";

void announceHostWindow(platform::WindowHandle window);
void withdrawHostWindow(platform::WindowHandle window);
std::vector<platform::WindowHandle> hostWindows();
// The window through which the host serves the device, or null when it does not: what the
// locator asks each host. On Windows the system's own send, so that the locator, loaded and freed
// at every connect, holds none of the platform layer's per-thread state, which a freed copy
// could not give back.
platform::WindowHandle deviceWindow(platform::WindowHandle hostWindow, int device);

}  // namespace host
