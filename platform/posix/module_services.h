// What a shared library of ours that uses messaging (the host's locator and interface library)
// gets from the process that loads it. Such a library has no stand-in of its own: a second copy
// of the window table and thread queues would be a second, separate system inside one process.
// So loadModule hands every library it loads this table of the process's own operations, through
// the library's export `zelt_module_bind`, before anything in it runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace platform::posix {

struct ModuleServices {
  std::uint32_t size;  // of this structure, as the loading process knows it
  bool (*registerWindowClass)(const char*, WindowProcedure, int, ModuleHandle);
  WindowHandle (*createWindow)(const char*, WindowKind, void*);
  bool (*isWindow)(WindowHandle);
  MessageResult(PLATFORM_CALLBACK* defaultWindowProcedure)(WindowHandle, MessageId, WParam, LParam);
  MessageResult (*sendMessage)(WindowHandle, MessageId, WParam, LParam);
  // Fills up to `capacity` handles, newest first; returns how many there are.
  int (*topLevelWindowsOfClass)(const char* className, WindowHandle* windows, int capacity);
};

inline constexpr const char* moduleBindSymbol = "zelt_module_bind";
using ModuleBind = void (*)(const ModuleServices* services);

// A shared library has no ordinals: ordinal n is its export "zelt_ordinal_<n>".
inline std::string ordinalSymbol(unsigned short ordinal) {
  return "zelt_ordinal_" + std::to_string(ordinal);
}

}  // namespace platform::posix
