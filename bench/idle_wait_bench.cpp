// What waiting costs: the processor time a thread uses while it waits, as a fraction of the wall
// time of the wait. A thread blocked in a condition variable is the floor.
//
// First a message loop that receives posts arriving at steady gaps of 20 µs to 10 ms, against a
// condition-variable receiver fed at the same gaps; then a thread blocked for about 10 ms in a
// send, in its message loop and in the pump.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "bench_window.h"
#include "summary.h"
#include "thread_cpu_time.h"

namespace bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto idleTime = 10ms;
constexpr platform::LParam idleMicroseconds = std::chrono::microseconds(idleTime).count();
const Goal idleGoal = atMost(0.01);

struct GapGoal {
  int microseconds;
  Goal goal;
};
const GapGoal gapGoals[] = {
    {20, {}}, {100, atMost(0.15)}, {1000, atMost(0.03)}, {10000, atMost(0.01)}};

bool declareFigures() {
  for (const auto& [microseconds, goal] : gapGoals) {
    const auto suffix = "/" + std::to_string(microseconds);
    const auto gap = std::to_string(microseconds) + " us";
    showCounter("message loop receiving posts every " + gap, "messageLoopAtGap" + suffix,
                "cpuFraction", goal);
    showCounter("condition variable receiving every " + gap + " (floor)",
                "conditionVariableAtGap" + suffix, "cpuFraction");
  }
  showCounter("blocked in a send answered after 10 ms", "sendAnsweredLate", "cpuFraction",
              idleGoal);
  showCounter("message loop waiting 10 ms for a post", "messageLoopIdle", "cpuFraction", idleGoal);
  showCounter("pumping messages with none for 10 ms", "pumpIdle", "cpuFraction", idleGoal);
  return showCounter("condition variable waiting 10 ms (floor)", "conditionVariableIdle",
                     "cpuFraction");
}

[[maybe_unused]] const bool figures = declareFigures();

template <typename Wait>
void measureCpuFraction(benchmark::State& state, Wait wait) {
  std::chrono::nanoseconds cpu{0};
  std::chrono::nanoseconds wall{0};
  for (auto _ : state) {
    const auto cpuBefore = threadCpuTime();
    const auto wallBefore = Clock::now();
    wait();
    wall += Clock::now() - wallBefore;
    cpu += threadCpuTime() - cpuBefore;
  }
  state.counters["cpuFraction"] =
      static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
}

// A thread that calls `deliver` at steady gaps until it is destroyed. It watches the clock
// rather than sleeping, since a sleep of 20 µs takes several times that; what it burns is its
// own, and only the receiver's processor time is measured.
class SteadySource {
 public:
  template <typename Deliver>
  SteadySource(std::chrono::microseconds gap, Deliver deliver)
      : thread_([this, gap, deliver] {
          for (auto next = Clock::now() + gap; !stop_.load(std::memory_order_relaxed);
               next += gap) {
            while (Clock::now() < next) {
              if (stop_.load(std::memory_order_relaxed)) return;
            }
            deliver();
          }
        }) {}
  ~SteadySource() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }
  SteadySource(const SteadySource&) = delete;
  SteadySource& operator=(const SteadySource&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::chrono::microseconds gapOf(const benchmark::State& state) {
  return std::chrono::microseconds(state.range(0));
}

void messageLoopAtGap(benchmark::State& state) {
  OwnedWindow self;
  const auto window = self.handle();
  {
    SteadySource source(gapOf(state),
                        [window] { platform::postMessage(window, benchMessage::echo, 0, 0); });
    platform::Message message;
    measureCpuFraction(state, [&] {
      platform::getMessage(message);
      platform::dispatchMessage(message);
    });
  }
  platform::Message rest;
  while (platform::peekMessage(rest, true)) {
  }
}
BENCHMARK(messageLoopAtGap)->Arg(20)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime();

void conditionVariableAtGap(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::int64_t pending = 0;
  SteadySource source(gapOf(state), [&] {
    {
      std::lock_guard lock(mutex);
      ++pending;
    }
    arrived.notify_one();
  });
  measureCpuFraction(state, [&] {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return pending > 0; });
    --pending;
  });
}
BENCHMARK(conditionVariableAtGap)->Arg(20)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime();

void sendAnsweredLate(benchmark::State& state) {
  LoopThread receiver;
  measureCpuFraction(state, [&] {
    platform::sendMessage(receiver.window(), benchMessage::answerLate, 0, idleMicroseconds);
  });
}
BENCHMARK(sendAnsweredLate)->UseRealTime();

// Another thread posts to this one after the idle time; until then getMessage has nothing.
void messageLoopIdle(benchmark::State& state) {
  OwnedWindow self;
  LoopThread poster;
  measureCpuFraction(state, [&] {
    platform::postMessage(poster.window(), benchMessage::postLate, self.asWParam(),
                          idleMicroseconds);
    platform::Message message;
    platform::getMessage(message);
  });
}
BENCHMARK(messageLoopIdle)->UseRealTime();

void pumpIdle(benchmark::State& state) {
  measureCpuFraction(state, [] { platform::pumpMessagesUntil([] { return false; }, idleTime); });
}
BENCHMARK(pumpIdle)->UseRealTime();

void conditionVariableIdle(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable never;
  measureCpuFraction(state, [&] {
    std::unique_lock lock(mutex);
    never.wait_for(lock, idleTime, [] { return false; });
  });
}
BENCHMARK(conditionVariableIdle)->UseRealTime();

}  // namespace
}  // namespace bench
