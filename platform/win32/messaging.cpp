// Windows, classes, sending, posting and the message loop: the system's own calls.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "common/hooks.h"
#include "common/message_origin.h"
#include "platform.h"

namespace platform {
namespace {

static_assert(sizeof(CopyDataRecord) == sizeof(COPYDATASTRUCT));
static_assert(offsetof(CopyDataRecord, data) == offsetof(COPYDATASTRUCT, dwData));
static_assert(offsetof(CopyDataRecord, size) == offsetof(COPYDATASTRUCT, cbData));
static_assert(offsetof(CopyDataRecord, bytes) == offsetof(COPYDATASTRUCT, lpData));
static_assert(message::copyData == WM_COPYDATA && message::quit == WM_QUIT);

HWND native(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle portable(HWND window) { return reinterpret_cast<WindowHandle>(window); }
HINSTANCE native(ModuleHandle module) { return reinterpret_cast<HINSTANCE>(module); }

MSG toNative(const Message& message) {
  MSG native{};
  native.hwnd = reinterpret_cast<HWND>(message.window);
  native.message = message.id;
  native.wParam = message.wParam;
  native.lParam = message.lParam;
  return native;
}

Message fromNative(const MSG& native) {
  return Message{portable(native.hwnd), native.message, native.wParam, native.lParam};
}

}  // namespace

bool registerWindowClass(const char* className, WindowProcedure procedure, int windowExtraBytes,
                         ModuleHandle instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = reinterpret_cast<WNDPROC>(procedure);
  windowClass.cbWndExtra = windowExtraBytes;
  windowClass.hInstance = native(instance);
  windowClass.lpszClassName = className;
  return RegisterClassA(&windowClass) != 0;
}

bool unregisterWindowClass(const char* className, ModuleHandle instance) {
  return UnregisterClassA(className, native(instance)) != FALSE;
}

int windowClassName(WindowHandle window, char* buffer, int size) {
  return GetClassNameA(native(window), buffer, size);
}

WindowHandle createWindow(const char* className, WindowKind kind, void* creationParameter) {
  if (hooks::windowCreationFails()) return nullptr;
  const HWND parent = kind == WindowKind::messageOnly ? HWND_MESSAGE : nullptr;
  return portable(CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, parent, nullptr, nullptr,
                                  creationParameter));
}

void* creationParameter(LParam createMessageLParam) {
  return reinterpret_cast<const CREATESTRUCTA*>(createMessageLParam)->lpCreateParams;
}

bool destroyWindow(WindowHandle window) { return DestroyWindow(native(window)) != FALSE; }

bool isWindow(WindowHandle window) { return IsWindow(native(window)) != FALSE; }

std::intptr_t setWindowWord(WindowHandle window, int byteOffset, std::intptr_t value) {
  return SetWindowLongPtrA(native(window), byteOffset, value);
}

std::intptr_t windowWord(WindowHandle window, int byteOffset) {
  return GetWindowLongPtrA(native(window), byteOffset);
}

ProcessId windowProcess(WindowHandle window) {
  DWORD process = 0;
  return GetWindowThreadProcessId(native(window), &process) != 0 ? process : 0;
}

ModuleHandle windowInstance(WindowHandle window) {
  return reinterpret_cast<ModuleHandle>(GetWindowLongPtrA(native(window), GWLP_HINSTANCE));
}

MessageResult PLATFORM_CALLBACK defaultWindowProcedure(WindowHandle window, MessageId id,
                                                       WParam wParam, LParam lParam) {
  return DefWindowProcA(native(window), id, wParam, lParam);
}

namespace {

// Whose thread a window is costs Wine a request to its server for a window of another process,
// as much again as the send's own look-up; but a window's procedure is known only within its own
// process, and Wine reads it as 0 elsewhere from this process's memory. No window of this thread
// reads so, whichever platform: a 0 is never one of them.
bool isThisThreadsWindow(HWND window) {
  if (GetWindowLongPtrA(window, GWLP_WNDPROC) == 0) return false;
  return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// The system calls a procedure of this thread directly; only here is it known that the message
// is this thread's own.
template <typename Send>
auto sendNoting(WindowHandle window, MessageId id, WParam wParam, LParam lParam, Send send) {
  if (!isThisThreadsWindow(native(window))) return send();
  const origin::OwnThreadSend own(window, id, wParam, lParam);
  return send();
}

}  // namespace

MessageResult sendMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  return sendNoting(window, id, wParam, lParam,
                    [&] { return SendMessageA(native(window), id, wParam, lParam); });
}

// SMTO_NORMAL, not SMTO_BLOCK: the thread keeps answering what is sent to it while it waits,
// since the host may tell its window inside the registration.
std::optional<MessageResult> sendMessageTimeout(WindowHandle window, MessageId id, WParam wParam,
                                                LParam lParam, std::chrono::milliseconds timeout) {
  const auto bound = static_cast<UINT>(std::clamp<std::chrono::milliseconds::rep>(
      timeout.count(), 0, std::numeric_limits<UINT>::max()));
  DWORD_PTR result = 0;
  const auto answered = sendNoting(window, id, wParam, lParam, [&] {
    return SendMessageTimeoutA(native(window), id, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                               bound, &result) != 0;
  });
  if (window == broadcastWindow) return 1;
  if (!answered) return std::nullopt;
  return static_cast<MessageResult>(result);
}

bool inSendMessage() { return InSendMessage() != FALSE; }

bool postMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  return PostMessageA(native(window), id, wParam, lParam) != FALSE;
}

void postQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

bool getMessage(Message& message) {
  MSG native{};
  // -1 (an invalid call) cannot happen with a null window filter; treat it as the end too.
  const auto result = GetMessageA(&native, nullptr, 0, 0);
  message = fromNative(native);
  return result > 0;
}

bool peekMessage(Message& message, bool remove) {
  MSG native{};
  if (!PeekMessageA(&native, nullptr, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE)) return false;
  message = fromNative(native);
  return true;
}

MessageResult dispatchMessage(const Message& message) {
  const MSG native = toNative(message);
  return DispatchMessageA(&native);
}

int runMessageLoop() {
  Message message;
  while (getMessage(message)) dispatchMessage(message);
  return static_cast<int>(message.wParam);
}

bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    Message message;
    while (peekMessage(message, true)) {
      if (message.id == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return condition();
      }
      dispatchMessage(message);
      if (condition()) return true;
    }
    // The peek handles sent messages without returning them; one may have met the condition.
    if (condition()) return true;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return condition();
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

}  // namespace platform
