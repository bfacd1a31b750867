// The Win32 build is tested under Wine, which stands in for Windows. Where Wine is known to
// behave otherwise than Windows, a test states both and picks the one for where it runs.
#pragma once

#include "platform.h"

namespace platform::testing {

// Wine's ntdll exports its version; Windows' ntdll does not, and POSIX has no such module.
inline bool underWine() {
  static const bool wine = [] {
    const auto ntdll = loadModule("ntdll.dll");
    if (!ntdll) return false;
    const bool found = moduleSymbol(ntdll, "wine_get_version") != nullptr;
    freeModule(ntdll);
    return found;
  }();
  return wine;
}

}  // namespace platform::testing
