#include "own_delivery_answer.h"

#include <windows.h>

#include <cstring>

#include "host_messages.h"

namespace console::testing {
namespace {

WNDPROC libraryProcedure = nullptr;
OwnAnswer ownAnswer = nullptr;

LRESULT CALLBACK answeringOnItsOwn(HWND window, UINT id, WPARAM wParam, LPARAM lParam) {
  const auto result = CallWindowProcA(libraryProcedure, window, id, wParam, lParam);
  return id == hostlink::IDRV_VEK_DELIVERY ? ownAnswer(result) : result;
}

// The library's message-only window of this process, by the prefix of its class name.
HWND driverWindow() {
  constexpr const char prefix[] = "ccInfodriverMessageWindow_";
  for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
       window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    if (process == GetCurrentProcessId() &&
        std::strncmp(className, prefix, sizeof prefix - 1) == 0) {
      return window;
    }
  }
  return nullptr;
}

}  // namespace

// Windows lets a program replace its own window's procedure, as such a driver would.
void answerDeliveriesOnItsOwn(OwnAnswer answer) {
  ownAnswer = answer;
  if (const auto window = driverWindow()) {
    libraryProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&answeringOnItsOwn)));
  }
}

}  // namespace console::testing
