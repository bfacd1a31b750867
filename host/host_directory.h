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

}  // namespace host
