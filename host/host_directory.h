// Where the host locator looks for host windows. On Windows it finds them among the top-level
// windows by their class, in this process or another; the POSIX stand-in keeps a list.
#pragma once

#include "platform.h"

namespace host {

inline constexpr const char* hostWindowClass = "ZeltHostEmulator";

void announceHostWindow(platform::WindowHandle window);
void withdrawHostWindow(platform::WindowHandle window);
// The window through which the first host that serves the device serves it, or null: what the
// locator answers. On Windows the system's own calls, with no container, so that the locator,
// loaded and freed at every connect, holds nothing of the C++ runtime or of the platform layer's
// per-thread state, which a freed copy could not give back.
platform::WindowHandle firstDeviceWindow(int device);

}  // namespace host
