#include <windows.h>

#include "common/hooks.h"
#include "platform.h"

namespace platform {

void outputDebugString(const char* text) {
  if (!hooks::divertDebugOutput(text)) OutputDebugStringA(text);
}

void messageBox(const char* text, const char* caption) {
  if (!hooks::divertMessageBox(text, caption)) MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace platform
