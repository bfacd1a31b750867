// A hidden window through which other threads of the process run code on a host's thread; it
// stays usable after the host's own window has been closed.
#pragma once

#include <functional>

#include "platform.h"

namespace host {

platform::WindowHandle createControlWindow();
// Runs the action on the control window's thread and waits for it.
void runOnControlThread(platform::WindowHandle control, const std::function<void()>& action);

}  // namespace host
