// The interface library's two operations, as ZELTIF32.dll exports them by ordinal (1 and 2) on
// Windows and the stand-in's module table holds them on POSIX. The client binds to them by
// ordinal on Windows; these names exist for the library's own definition and for the link.
#pragma once

#include "platform.h"

extern "C" {
// Ordinal 1: fetches the message behind an IDRV_VEK_DELIVERY from the host named by wParam and
// hands it, with its text, to the window's own procedure; returns that procedure's result,
// marked as the library's answer to that delivery when the host marked it (interface_protocol.h).
platform::MessageResult PLATFORM_CALLBACK zeltInterfaceReceive(platform::WindowHandle window,
                                                               platform::WParam wParam,
                                                               platform::LParam lParam);
// Ordinal 2: carries a message and the `length` bytes of its buffer to the host window and,
// when the host answers, copies the buffer as the host left it back. The host's result, or 0
// when no answer came.
int PLATFORM_CALLBACK zeltInterfaceSend(platform::WindowHandle hostWindow, int message, int wParam,
                                        char* buffer, int mode, int length);
}
