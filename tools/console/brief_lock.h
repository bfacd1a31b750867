// A lock held only for a few hundred nanoseconds at a time, taken by spinning rather than by
// sleeping. The host's thread takes it for each message the view records; a reader holds it for
// one short piece of work at a time (one event, a few slots), so the host's thread waits at most
// that long and is never put to sleep: a sleep there would make each of the host's drivers wait
// for the host to be woken, and teach their waits to sleep too.
#pragma once

#include <atomic>
#include <thread>

namespace console {

class BriefLock {
 public:
  void lock() {
    while (busy_.exchange(true, std::memory_order_acquire)) {
      while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() { busy_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace console
