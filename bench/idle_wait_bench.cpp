// What a thread that waits for a long time costs: the processor time it uses while blocked for
// about 10 ms, as a fraction of the wall time of the wait. A thread blocked in a condition
// variable is the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "bench_window.h"
#include "summary.h"
#include "thread_cpu_time.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

constexpr auto idleTime = 10ms;
constexpr platform::LParam idleMicroseconds = std::chrono::microseconds(idleTime).count();
const Goal idleGoal = atMost(0.05);

[[maybe_unused]] const bool figures =
    showCounter("blocked in a send answered after 10 ms", "sendAnsweredLate", "cpuFraction",
                idleGoal) &&
    showCounter("message loop waiting 10 ms for a post", "messageLoopIdle", "cpuFraction",
                idleGoal) &&
    showCounter("pumping messages with none for 10 ms", "pumpIdle", "cpuFraction", idleGoal) &&
    showCounter("condition variable waiting 10 ms (floor)", "conditionVariableIdle", "cpuFraction");

template <typename Wait>
void measureCpuFraction(benchmark::State& state, Wait wait) {
  std::chrono::nanoseconds cpu{0};
  std::chrono::nanoseconds wall{0};
  for (auto _ : state) {
    const auto cpuBefore = threadCpuTime();
    const auto wallBefore = std::chrono::steady_clock::now();
    wait();
    wall += std::chrono::steady_clock::now() - wallBefore;
    cpu += threadCpuTime() - cpuBefore;
  }
  state.counters["cpuFraction"] =
      static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
}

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
