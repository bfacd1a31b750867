// How a thread of the stand-in sleeps until another thread gives it something to do.
//
// Only the owner thread waits, for a condition of its own (a message has come, its send has been
// answered); any thread that makes the condition hold calls notify() afterwards. A sleeping
// thread takes several microseconds to wake, longer than a whole send round trip between two
// running threads, so a waiter first spins on the condition for about as long as its recent
// waits took, and then sleeps in a futex. With more than one core it spins with `pause`; with
// one, it yields the core at each step, since the thread it waits for can only run then. What
// counts is the cores the process was started on: a program that then pins each of its threads
// to a core of its own still has them run beside the threads they wait for.
//
// The spin adapts, for each place a thread waits at on its own: a thread's waits for an answer
// are short while its waits for the next message may be long, and one estimate for both would
// shrink under the long ones and put every short one to sleep. A wait that ended while spinning
// keeps its spin, a wait that outlasted it halves it, down to almost nothing for a thread whose
// messages come far apart, and a wait that a somewhat longer spin would have caught lengthens
// it, up to `spinBudget`. What counts is when the notification came, not when the thread woke:
// waking takes the system several microseconds, which a spin could not have saved.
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

// What a waiting thread sleeps on: its own, or, once the thread takes part in a session of
// processes, a word in the session's shared memory that other processes can wake too.
struct WakeWord {
  std::atomic<std::uint32_t> epoch{0};
  std::atomic<std::uint32_t> sleeping{0};
  std::atomic<std::int64_t> notifiedAt{0};  // when a notifier last found the owner asleep
};

// The longest a waiter spins before it sleeps.
inline constexpr std::chrono::microseconds spinBudget{20};

// The places a thread waits at, each with a spin of its own.
enum class WaitSite : unsigned { nextMessage, answer };

class Waker {
 public:
  using Clock = std::chrono::steady_clock;

  // On the owner thread: returns once ready() holds, or at the deadline. The clock is read only
  // once the spin has given up, where a wait has become long anyway.
  template <typename Ready>
  void wait(Ready ready, std::optional<Clock::time_point> deadline = std::nullopt,
            WaitSite site = WaitSite::nextMessage) {
    auto& spin = spinSteps_[static_cast<unsigned>(site)];
    if (ready() || spinUntil(ready, spin)) return;
    const auto sleepStart = Clock::now();
    sleep(ready, deadline, spin, sleepStart);
  }
  // As wait(), with a deadline `longest` after the spin gave up, so that a wait the spin ends
  // reads no clock at all.
  template <typename Ready>
  void waitAtMost(Ready ready, Clock::duration longest, WaitSite site) {
    auto& spin = spinSteps_[static_cast<unsigned>(site)];
    if (ready() || spinUntil(ready, spin)) return;
    const auto sleepStart = Clock::now();
    sleep(ready, sleepStart + longest, spin, sleepStart);
  }

  // From any thread, after making the owner's condition hold.
  void notify() {
    WakeWord* const word = word_.load(std::memory_order_acquire);
    notify(*word, isOwn(word));
  }
  // From any thread of any process that maps the word. Costs no system call while the owner
  // is awake.
  static void notify(WakeWord& word, bool ownProcessOnly) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!word.sleeping.load(std::memory_order_relaxed)) return;
    word.notifiedAt.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    word.epoch.fetch_add(1, std::memory_order_relaxed);
    syscall(SYS_futex, epochWord(word), ownProcessOnly ? FUTEX_WAKE_PRIVATE : FUTEX_WAKE, INT_MAX,
            nullptr, nullptr, 0);
  }

  // On the owner thread, while it does not wait: sleep on a shared word from now on, or (with
  // null) on its own again. A notifier that still read the old word finds it awake; the owner
  // looks at its condition after it says it sleeps on the new one, so no notification is lost.
  void sleepOn(WakeWord* shared) {
    word_.store(shared ? shared : &own_, std::memory_order_release);
  }

 private:
  static constexpr auto shortestSpin = std::chrono::nanoseconds(500);
  static constexpr unsigned siteCount = 2;

  // Whether the process was started on one core only, asked as it loads: a program that pins
  // its threads to a core each later still has them run beside the threads they wait for.
  static bool oneCoreOnly() {
    static const bool one = [] {
      cpu_set_t cores;
      CPU_ZERO(&cores);
      return sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) == 1;
    }();
    return one;
  }
  static inline const bool oneCoreNoted_ = oneCoreOnly();

  // One step of the spin. With several cores, a `pause`, which leaves the core to the other
  // hardware thread and lets the awaited write arrive. With one, the thread being waited for
  // can only run if this one gives up the core, so the step yields it instead.
  static void step() {
    if (oneCoreOnly()) {
      sched_yield();
    } else {
      _mm_pause();
    }
  }
  // What a step takes here, measured once: a pause ranges from a few to over a hundred cycles
  // with the processor, and a yield costs a system call.
  static std::chrono::nanoseconds stepTime() {
    static const auto measured = [] {
      const int steps = oneCoreOnly() ? 20 : 2000;
      const auto start = Clock::now();
      for (int i = 0; i < steps; ++i) step();
      const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
      return std::max(std::chrono::nanoseconds(1), took / steps);
    }();
    return measured;
  }
  static std::uint32_t stepsFor(Clock::duration duration) {
    return static_cast<std::uint32_t>(duration / stepTime());
  }

  template <typename Ready>
  static bool spinUntil(Ready& ready, std::uint32_t& spinSteps) {
    if (spinSteps == unmeasured) spinSteps = stepsFor(spinBudget);
    for (std::uint32_t i = 0; i < spinSteps; ++i) {
      step();
      if (ready()) return true;
    }
    return false;
  }

  template <typename Ready>
  void sleep(Ready& ready, std::optional<Clock::time_point> deadline, std::uint32_t& spinSteps,
             Clock::time_point sleepStart) {
    WakeWord& word = *word_.load(std::memory_order_relaxed);
    word.sleeping.store(1, std::memory_order_relaxed);
    // Pairs with the fence in notify(): either this thread sees the condition hold, or the
    // notifier sees it sleeping and changes the epoch, which ends the futex wait.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (;;) {
      const auto ticket = word.epoch.load(std::memory_order_relaxed);
      if (ready()) break;
      if (deadline && Clock::now() >= *deadline) break;
      sleepWhileEpochIs(word, ticket, deadline);
    }
    word.sleeping.store(0, std::memory_order_relaxed);
    adaptSpin(spinSteps, untilNotified(word, sleepStart));
  }

  // How long after the spin the awaited thing came: when the waiter was notified, not when it
  // woke, since how long the system takes to wake a thread says nothing of how long a spin
  // would have had to last. Without a notification (a deadline, a spurious return), the whole
  // time asleep.
  static Clock::duration untilNotified(const WakeWord& word, Clock::time_point sleepStart) {
    const Clock::time_point notified(
        Clock::duration(word.notifiedAt.load(std::memory_order_relaxed)));
    return (notified >= sleepStart ? notified : Clock::now()) - sleepStart;
  }

  // Called after a wait that outlasted the spin, with the part of it after the spin.
  static void adaptSpin(std::uint32_t& spinSteps, Clock::duration afterSpin) {
    const auto waited = afterSpin + spinSteps * stepTime();
    spinSteps = waited < spinBudget ? stepsFor(std::min<Clock::duration>(spinBudget, 2 * waited))
                                    : std::max(stepsFor(shortestSpin), spinSteps / 2);
  }

  void sleepWhileEpochIs(WakeWord& word, std::uint32_t ticket,
                         std::optional<Clock::time_point> deadline) {
    timespec until{};
    if (deadline) {
      const auto sinceEpoch = deadline->time_since_epoch();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
      until.tv_sec = static_cast<time_t>(seconds.count());
      until.tv_nsec = static_cast<long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
    }
    // The steady clock is CLOCK_MONOTONIC, which an absolute FUTEX_WAIT_BITSET measures by.
    syscall(SYS_futex, epochWord(word),
            isOwn(&word) ? FUTEX_WAIT_BITSET_PRIVATE : FUTEX_WAIT_BITSET, ticket,
            deadline ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
  }

  static std::uint32_t* epochWord(WakeWord& word) {
    return reinterpret_cast<std::uint32_t*>(&word.epoch);
  }
  bool isOwn(const WakeWord* word) const { return word == &own_; }

  static constexpr std::uint32_t unmeasured = ~std::uint32_t{0};

  WakeWord own_;
  std::atomic<WakeWord*> word_{&own_};
  std::uint32_t spinSteps_[siteCount] = {unmeasured, unmeasured};  // the owner's alone
};

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

}  // namespace platform::posix
