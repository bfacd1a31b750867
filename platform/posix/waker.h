// How a thread of the stand-in sleeps until another thread gives it something to do.
//
// Only the owner thread waits, for a condition of its own (a message has come, its send has been
// answered); any thread that makes the condition hold calls notify() afterwards. A sleeping
// thread takes several microseconds to wake, longer than a whole send round trip between two
// running threads, so with more than one core a waiter first spins on the condition with `pause`
// for about as long as its recent waits took, and then sleeps in a futex. The spin adapts: a wait
// that ended while spinning keeps it, a wait that outlasted it halves it, down to almost nothing
// for a thread whose messages come far apart, and a wait that a somewhat longer spin would have
// caught lengthens it, up to a bound. On one core a spinning waiter would only hold off the
// thread it waits for, so it sleeps at once.
#pragma once

#include <immintrin.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>

namespace platform::posix {

class Waker {
 public:
  using Clock = std::chrono::steady_clock;

  // On the owner thread: returns once ready() holds, or at the deadline. The clock is read only
  // once the spin has given up, where a wait has become long anyway.
  template <typename Ready>
  void wait(Ready ready, std::optional<Clock::time_point> deadline = std::nullopt) {
    if (ready() || spinUntil(ready)) return;
    const auto sleepStart = Clock::now();
    sleeping_.store(true, std::memory_order_relaxed);
    // Pairs with the fence in notify(): either this thread sees the condition hold, or the
    // notifier sees it sleeping and changes the epoch, which ends the futex wait.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (;;) {
      const auto ticket = epoch_.load(std::memory_order_relaxed);
      if (ready()) break;
      if (deadline && Clock::now() >= *deadline) break;
      sleepWhileEpochIs(ticket, deadline);
    }
    sleeping_.store(false, std::memory_order_relaxed);
    adaptSpin(Clock::now() - sleepStart);
  }

  // From any thread, after making the owner's condition hold.
  void notify() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!sleeping_.load(std::memory_order_relaxed)) return;
    epoch_.fetch_add(1, std::memory_order_relaxed);
    syscall(SYS_futex, epochWord(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }

 private:
  static constexpr auto longestSpin = std::chrono::microseconds(20);
  static constexpr auto shortestSpin = std::chrono::nanoseconds(500);

  // What one `pause` takes here, measured once: it ranges from a few to over a hundred cycles
  // with the processor. Zero with a single core, where the waiter never spins.
  static std::chrono::nanoseconds pauseTime() {
    static const auto measured = [] {
      cpu_set_t cores;
      CPU_ZERO(&cores);
      if (sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2) {
        return std::chrono::nanoseconds(0);
      }
      constexpr int pauses = 2000;
      const auto start = Clock::now();
      for (int i = 0; i < pauses; ++i) _mm_pause();
      const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
      return std::max(std::chrono::nanoseconds(1), took / pauses);
    }();
    return measured;
  }
  static std::uint32_t pausesFor(Clock::duration duration) {
    const auto pause = pauseTime();
    return pause.count() == 0 ? 0 : static_cast<std::uint32_t>(duration / pause);
  }

  template <typename Ready>
  bool spinUntil(Ready& ready) {
    if (spinPauses_ == unmeasured) spinPauses_ = pausesFor(longestSpin);
    for (std::uint32_t i = 0; i < spinPauses_; ++i) {
      _mm_pause();
      if (ready()) return true;
    }
    return false;
  }

  // Called after a wait that outlasted the spin; `slept` is the part after it.
  void adaptSpin(Clock::duration slept) {
    const auto waited = slept + spinPauses_ * pauseTime();
    spinPauses_ = waited < longestSpin
                      ? pausesFor(std::min<Clock::duration>(longestSpin, 2 * waited))
                      : std::max(pausesFor(shortestSpin), spinPauses_ / 2);
  }

  void sleepWhileEpochIs(std::uint32_t ticket, std::optional<Clock::time_point> deadline) {
    timespec until{};
    if (deadline) {
      const auto sinceEpoch = deadline->time_since_epoch();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
      until.tv_sec = static_cast<time_t>(seconds.count());
      until.tv_nsec = static_cast<long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
    }
    // The steady clock is CLOCK_MONOTONIC, which an absolute FUTEX_WAIT_BITSET measures by.
    syscall(SYS_futex, epochWord(), FUTEX_WAIT_BITSET_PRIVATE, ticket, deadline ? &until : nullptr,
            nullptr, FUTEX_BITSET_MATCH_ANY);
  }

  std::uint32_t* epochWord() { return reinterpret_cast<std::uint32_t*>(&epoch_); }

  static constexpr std::uint32_t unmeasured = ~std::uint32_t{0};

  std::atomic<std::uint32_t> epoch_{0};
  std::atomic<bool> sleeping_{false};
  std::uint32_t spinPauses_ = unmeasured;  // the owner's alone
};

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

}  // namespace platform::posix
