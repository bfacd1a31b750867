// Messages of the host emulator itself, outside the protocol's numbers: they are never traced.
#pragma once

#include "platform.h"

namespace host {

// wParam: a device number. Answer 1 when this host serves it. The locator asks every host.
inline constexpr platform::MessageId hostServesDevice = 0x8000 + 0x5A1;
// To a host thread's control window. lParam: a std::function<void()>* to run on that thread.
inline constexpr platform::MessageId hostRunOnThread = 0x8000 + 0x5A2;

}  // namespace host
