// The host locator's export, shared by the tramlox.dll of Windows and the stand-in module.
#pragma once

#include "platform.h"

extern "C" platform::WindowHandle PLATFORM_CALLBACK infoHwnd(int device);
