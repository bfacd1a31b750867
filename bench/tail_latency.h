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
inline constexpr const char* meanCounter = "meanNs";

// The names a TailLatency reports under: the operation's own, or its floor's beside it.
struct TailCounters {
  const char* p50;
  const char* p90;
  const char* p99;
  const char* mean;
};
inline constexpr TailCounters ownCounters{p50Counter, p90Counter, p99Counter, meanCounter};
inline constexpr TailCounters floorCounters{"floorP50Ns", "floorP90Ns", "floorP99Ns",
                                            "floorMeanNs"};

class TailLatency {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TailLatency(std::size_t expectedCalls) { samples_.reserve(expectedCalls); }
  explicit TailLatency(const benchmark::State& state)
      : TailLatency(static_cast<std::size_t>(state.max_iterations)) {}

  template <typename Call>
  void time(Call&& call) {
    const auto start = Clock::now();
    call();
    samples_.push_back(Clock::now() - start);
  }

  void report(benchmark::State& state, const TailCounters& names = ownCounters) {
    if (samples_.empty()) return;
    state.counters[names.p50] = percentile(50);
    state.counters[names.p90] = percentile(90);
    state.counters[names.p99] = percentile(99);
    state.counters[names.mean] = meanNs();
  }

  double meanNs() const {
    if (samples_.empty()) return 0;
    Clock::duration total{};
    for (const auto sample : samples_) total += sample;
    return std::chrono::duration<double, std::nano>(total).count() /
           static_cast<double>(samples_.size());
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
