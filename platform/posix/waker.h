// How a thread of the stand-in sleeps until another thread gives it something to do.
//
// A sleeping thread takes about ten microseconds to wake on the machines this runs on, longer
// than a whole send round trip between two busy threads. So a waiter first spins for a short,
// bounded time, in which the answer to a send or the next message of a burst usually arrives,
// and only then blocks. The spin is short enough that a thread waiting for long uses well under
// one percent of a core.
//
// Each turn of the spin yields the core instead of pausing on it. The thread that will end the
// wait often shares this core: on a machine with one core, on a busy one, or just after it was
// started, before the scheduler has moved it elsewhere. A spinner that kept the core would hold
// that thread off for the whole spin, message after message; one that has a core to itself gets
// it back from the yield at once.
#pragma once

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace platform::posix {

class Waker {
 public:
  using Clock = std::chrono::steady_clock;

  // Take a ticket before checking for work; wait() returns once any notify() follows it.
  std::uint64_t ticket() const { return epoch_.load(std::memory_order_seq_cst); }

  void notify() {
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
      // Passing through the lock means a sleeper that saw the old epoch is inside wait() by
      // now. Notifying after it is released spares the woken thread from blocking at once on
      // the mutex, which on a shared core costs two more switches per wakeup.
      { std::lock_guard lock(mutex_); }
      wakeup_.notify_all();
    }
  }

  // Returns when a notify() has followed the ticket, or at the deadline.
  void wait(std::uint64_t ticket, std::optional<Clock::time_point> deadline = std::nullopt) {
    if (spinUntilChanged(ticket)) return;
    std::unique_lock lock(mutex_);
    // The sleeper count goes up before the last look at the epoch and notify() reads it after
    // changing the epoch, so one of the two always sees the other: no wakeup is lost.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    while (epoch_.load(std::memory_order_seq_cst) == ticket) {
      if (!deadline) {
        wakeup_.wait(lock);
      } else if (wakeup_.wait_until(lock, *deadline) == std::cv_status::timeout) {
        break;
      }
    }
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
  }

 private:
  static constexpr auto spinTime = std::chrono::microseconds(50);

  bool spinUntilChanged(std::uint64_t ticket) const {
    const auto giveUp = Clock::now() + spinTime;
    while (epoch_.load(std::memory_order_acquire) == ticket) {
      if (Clock::now() >= giveUp) return false;
      sched_yield();
    }
    return true;
  }

  std::atomic<std::uint64_t> epoch_{0};
  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable wakeup_;
};

}  // namespace platform::posix
