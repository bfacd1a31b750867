// The spread of single round trips, for designs that spin: a mean can hide a tail of sleeps.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

class TripPercentiles {
 public:
  explicit TripPercentiles(benchmark::State& state) : state_(state) {
    nanoseconds_.reserve(static_cast<std::size_t>(
        std::min<benchmark::IterationCount>(state.max_iterations, 1 << 22)));
  }
  ~TripPercentiles() {
    if (nanoseconds_.empty()) return;
    std::sort(nanoseconds_.begin(), nanoseconds_.end());
    for (const auto& [name, fraction] :
         {std::pair{"p50Ns", 0.50}, {"p90Ns", 0.90}, {"p99Ns", 0.99}}) {
      const auto at = static_cast<std::size_t>(fraction * double(nanoseconds_.size() - 1));
      state_.counters[name] = double(nanoseconds_[at]);
    }
  }
  TripPercentiles(const TripPercentiles&) = delete;
  TripPercentiles& operator=(const TripPercentiles&) = delete;

  template <typename Trip>
  auto time(Trip trip) {
    const auto start = std::chrono::steady_clock::now();
    auto result = trip();
    const auto took = std::chrono::steady_clock::now() - start;
    if (nanoseconds_.size() < nanoseconds_.capacity()) {
      nanoseconds_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
    }
    return result;
  }

 private:
  benchmark::State& state_;
  std::vector<long long> nanoseconds_;
};

}  // namespace bench
