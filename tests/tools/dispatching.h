// Work that waits for an infodriver of this thread, done on a thread of its own while this one
// dispatches the driver's messages: the host's sends to the driver reach it only then.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform.h"

namespace console::testing {

// `between` runs on this thread after each turn of dispatching, e.g. to let a driver leave.
template <typename Work>
auto whileDispatching(Work work, const std::function<void()>& between = {}) {
  std::atomic<bool> done{false};
  decltype(work()) result{};
  std::thread side([&] {
    result = work();
    done = true;
  });
  while (!done) {
    // Nothing from the side thread wakes the wait, so it looks again every few milliseconds.
    platform::pumpMessagesUntil([&] { return done.load(); }, std::chrono::milliseconds(5));
    if (between) between();
  }
  side.join();
  return result;
}

}  // namespace console::testing
