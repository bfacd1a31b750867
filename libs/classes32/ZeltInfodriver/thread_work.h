// Work that other threads hand to a driver object's thread. The thread that makes the queue
// owns a hidden message-only window of its own; handing work posts that window a wake-up, so
// whatever dispatches the thread's messages (an application's own loop or
// dispatchMessagesUntil) runs the work and, having dispatched a message, looks at its condition
// again.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"

namespace ZeltInfodriverLibrary {

class ThreadWork {
 public:
  // On the thread that is to run the work.
  ThreadWork();
  // On the same thread; closes first if close() has not.
  ~ThreadWork();
  ThreadWork(const ThreadWork&) = delete;
  ThreadWork& operator=(const ThreadWork&) = delete;

  // From any thread. An empty callable only wakes the dispatch. False once closed: the work
  // is refused.
  bool hand(std::function<void()> work);
  // On the queue's thread: the work still waiting is dropped, never run (also what remains of
  // a batch that is running), and the window goes.
  void close();

 private:
  static platform::MessageResult PLATFORM_CALLBACK procedure(platform::WindowHandle window,
                                                             platform::MessageId id,
                                                             platform::WParam wParam,
                                                             platform::LParam lParam);
  void runWaiting();

  std::string className_;
  platform::WindowHandle window_ = nullptr;
  std::mutex lock_;
  std::vector<std::function<void()>> waiting_;
  // One wake-up in the thread's queue serves every piece of work handed before it is
  // dispatched; a flood of work costs one posted message per dispatch, not one per piece.
  bool wakeUpPosted_ = false;
  // Written under the lock, read without it between the pieces of a running batch.
  std::atomic<bool> closed_{false};
};

}  // namespace ZeltInfodriverLibrary
