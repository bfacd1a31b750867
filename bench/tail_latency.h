// The spread of a cross-thread operation's latency, beside its median: a wait that outlasts the
// spin pays for a wake-up in the kernel, which shows in the 90th and 99th percentiles long
// before it moves the median. Every call of a run is timed on its own; the two clock reads it
// adds are the same for an operation and for its floor.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

inline constexpr const char* p50Counter = "p50Ns";
inline constexpr const char* p90Counter = "p90Ns";
inline constexpr const char* p99Counter = "p99Ns";

class TailLatency {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TailLatency(const benchmark::State& state) {
    samples_.reserve(static_cast<std::size_t>(state.max_iterations));
  }

  template <typename Call>
  void time(Call&& call) {
    const auto start = Clock::now();
    call();
    samples_.push_back(Clock::now() - start);
  }

  void report(benchmark::State& state) {
    if (samples_.empty()) return;
    state.counters[p50Counter] = percentile(50);
    state.counters[p90Counter] = percentile(90);
    state.counters[p99Counter] = percentile(99);
  }

 private:
  double percentile(std::size_t percent) {
    const auto at =
        samples_.begin() + static_cast<std::ptrdiff_t>((samples_.size() - 1) * percent / 100);
    std::nth_element(samples_.begin(), at, samples_.end());
    return std::chrono::duration<double, std::nano>(*at).count();
  }

  std::vector<Clock::duration> samples_;
};

// Times each iteration's call and reports the percentiles.
template <typename Call>
void timeEachCall(benchmark::State& state, Call&& call) {
  TailLatency tail(state);
  for (auto _ : state) tail.time(call);
  tail.report(state);
}

}  // namespace bench
