// What the client calls in the two libraries that come with the host: the host locator, loaded
// by name at every connect, and the interface library, imported by ordinal.
#pragma once

#include "platform.h"

namespace hostlink {

inline constexpr const char* locatorLibraryName = "tramlox.dll";
inline constexpr const char* locatorExportName = "infoHwnd";
// The window of the host that owns a device's infodriver, or null when there is none.
using InfoHwndFunction = platform::WindowHandle(PLATFORM_CALLBACK*)(int device);

inline constexpr const char* interfaceLibraryName = "ZELTIF32.dll";
inline constexpr unsigned short interfaceReceiveOrdinal = 1;
inline constexpr unsigned short interfaceSendOrdinal = 2;
// Ordinal 1: unwraps an IDRV_VEK_DELIVERY that reached the client's window.
using InterfaceReceiveFunction = platform::MessageResult(PLATFORM_CALLBACK*)(
    platform::WindowHandle window, platform::WParam wParam, platform::LParam lParam);
// Ordinal 2: carries a message with its text to the host window. Mode 1 means the buffer holds
// a NUL-terminated text; length is the buffer's size. For a read, the buffer holds the answer
// text when the call returns.
using InterfaceSendFunction = int(PLATFORM_CALLBACK*)(platform::WindowHandle hostWindow,
                                                      int message, int wParam, char* buffer,
                                                      int mode, int length);

}  // namespace hostlink
