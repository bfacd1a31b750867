// Windows for the benchmarks. Their procedure does next to nothing for each message, so that
// what a benchmark times is the platform's messaging and not the window's own work.
#pragma once

#include <thread>

#include "platform.h"

namespace bench {

namespace benchMessage {
// Answers lParam + 1.
inline constexpr platform::MessageId echo = platform::message::user + 1;
// Sends echo with the same lParam to the window in wParam and answers that answer + 1: one
// call that makes the receiver send back to the waiting sender before it answers.
inline constexpr platform::MessageId bounce = platform::message::user + 2;
// Answers 1 after sleeping lParam microseconds.
inline constexpr platform::MessageId answerLate = platform::message::user + 3;
// Sleeps lParam microseconds, then posts echo to the window in wParam.
inline constexpr platform::MessageId postLate = platform::message::user + 4;
// Ends the owner thread's message loop.
inline constexpr platform::MessageId stop = platform::message::user + 5;
}  // namespace benchMessage

platform::MessageResult PLATFORM_CALLBACK benchWindowProcedure(platform::WindowHandle window,
                                                               platform::MessageId id,
                                                               platform::WParam wParam,
                                                               platform::LParam lParam);

// A window of the calling thread, destroyed with the object.
class OwnedWindow {
 public:
  OwnedWindow();
  ~OwnedWindow();
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
  platform::WindowHandle handle() const { return handle_; }
  platform::WParam asWParam() const { return reinterpret_cast<platform::WParam>(handle_); }

 private:
  platform::WindowHandle handle_;
};

// A thread that owns one window and waits in its message loop until the object goes.
class LoopThread {
 public:
  LoopThread();
  ~LoopThread();
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  platform::WindowHandle window() const { return window_; }
  std::thread& thread() { return thread_; }

 private:
  std::thread thread_;
  platform::WindowHandle window_ = nullptr;
};

}  // namespace bench
