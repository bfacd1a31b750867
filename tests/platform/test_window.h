// Windows for tests: a procedure that forwards to a std::function, and a thread that owns a
// window and runs its message loop.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "platform.h"

namespace platform::testing {

// Nothing returned means "let the default procedure have it".
using Handler =
    std::function<std::optional<MessageResult>(WindowHandle, MessageId, WParam, LParam)>;

inline constexpr MessageId testMessage = message::user + 0x100;
inline constexpr MessageId stopMessage = message::user + 0x1FF;

struct TestWindow {
  Handler handler;
};

inline MessageResult PLATFORM_CALLBACK testWindowProcedure(WindowHandle window, MessageId id,
                                                           WParam wParam, LParam lParam) {
  if (id == message::nonClientCreate) {
    setWindowWord(window, 0, reinterpret_cast<std::intptr_t>(creationParameter(lParam)));
  }
  auto* self = reinterpret_cast<TestWindow*>(windowWord(window, 0));
  if (self && self->handler) {
    if (const auto result = self->handler(window, id, wParam, lParam)) return *result;
  }
  return defaultWindowProcedure(window, id, wParam, lParam);
}

inline const char* testWindowClass() {
  static const bool registered =
      registerWindowClass("PlatformTestWindow", testWindowProcedure, sizeof(void*));
  return registered ? "PlatformTestWindow" : nullptr;
}

// A window owned by the calling thread, destroyed with the object.
class OwnedWindow {
 public:
  explicit OwnedWindow(Handler handler, WindowKind kind = WindowKind::messageOnly)
      : state_{std::move(handler)}, handle_(createWindow(testWindowClass(), kind, &state_)) {}
  ~OwnedWindow() {
    if (isWindow(handle_)) destroyWindow(handle_);
  }
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
  WindowHandle handle() const { return handle_; }

 private:
  TestWindow state_;
  WindowHandle handle_;
};

// A thread that owns one window and dispatches its messages until stopped.
class WindowThread {
 public:
  explicit WindowThread(Handler handler, WindowKind kind = WindowKind::messageOnly) {
    std::promise<WindowHandle> created;
    auto ready = created.get_future();
    thread_ = std::thread([kind, handler = std::move(handler), &created]() mutable {
      OwnedWindow window(withStop(std::move(handler)), kind);
      created.set_value(window.handle());
      runMessageLoop();
    });
    handle_ = ready.get();
  }
  ~WindowThread() { stop(); }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  WindowHandle handle() const { return handle_; }
  std::thread::id threadId() const { return thread_.get_id(); }
  void stop() {
    if (!thread_.joinable()) return;
    postMessage(handle_, stopMessage, 0, 0);
    thread_.join();
  }

 private:
  static Handler withStop(Handler handler) {
    return [handler = std::move(handler)](WindowHandle window, MessageId id, WParam wParam,
                                          LParam lParam) -> std::optional<MessageResult> {
      if (id == stopMessage) {
        postQuitMessage(0);
        return 0;
      }
      return handler ? handler(window, id, wParam, lParam) : std::nullopt;
    };
  }

  std::thread thread_;
  WindowHandle handle_ = nullptr;
};

inline std::uintptr_t low16(WindowHandle window) {
  return reinterpret_cast<std::uintptr_t>(window) & 0xFFFF;
}
inline WindowHandle fromLow16(WindowHandle window) {
  return reinterpret_cast<WindowHandle>(low16(window));
}

}  // namespace platform::testing
