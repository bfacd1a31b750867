// A ratio between two round trips across processes that compares like with like. The machines
// are virtual: a pinned pair of cores is either "close" (a trip of about 100 ns) or "far" (about
// 400 ns), and which it is can change between two benchmarks of one run, or in the middle of one.
// So the subject and its floor run in alternating blocks of calls within one benchmark, each block
// a fraction of a millisecond, and each block of the subject is set against the floor's block
// beside it. The blocks are sorted by what the floor took into the two states (a floor's trip
// takes under 200 ns with the cores close, over 300 ns with them far), and the ratio is reported
// for each as well as over all.
//
// The other process of the idle side spins for up to the waiter's budget before it sleeps, and it
// shares the core with the other side's process: each block begins with a warm-up, untimed, that
// outlasts that spin and wakes its own partner.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

#include "waker.h"

namespace bench {

inline constexpr const char* ratioCounter = "ratio";
inline constexpr const char* closeRatioCounter = "ratioClose";
inline constexpr const char* farRatioCounter = "ratioFar";
inline constexpr const char* closeShareCounter = "closeShare";
inline constexpr const char* closeFloorCounter = "floorCloseNs";
inline constexpr const char* farFloorCounter = "floorFarNs";

// Blocks of calls, timed as a whole: a clock read costs a fair part of a trip with the cores
// close, and two of them per call would add the same to subject and floor, pulling every ratio
// towards 1. What the calls' tails look like, the benchmarks that time each call show.
class CallBlocks {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int callsPerBlock = 400;
  static constexpr auto warmUp = 3 * platform::posix::spinBudget;

  // The mean of the block's calls, in nanoseconds. `finish` ends the work the calls began (posts,
  // which the end of their batch waits for) and counts in the block's time.
  template <typename Call, typename Finish>
  static double meanCall(Call&& call, Finish&& finish) {
    for (const auto until = Clock::now() + warmUp; Clock::now() < until;) call();
    finish();
    const auto start = Clock::now();
    for (int i = 0; i < callsPerBlock; ++i) call();
    finish();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / callsPerBlock;
  }
  template <typename Call>
  static double meanCall(Call&& call) {
    return meanCall(call, [] {});
  }

  static double median(std::vector<double>& values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  }
};

// Each iteration runs one block of the subject and one of the floor, in turns of which goes
// first; both return their block's figure in nanoseconds per call. A pair whose floor took less
// than `farFrom` nanoseconds ran with the cores close.
template <typename Subject, typename Floor>
void timeInPairs(benchmark::State& state, double farFrom, Subject&& subject, Floor&& floor) {
  struct Pair {
    double subject;
    double floor;
  };
  std::vector<Pair> pairs;
  pairs.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    Pair pair{};
    if (pairs.size() % 2 == 0) {
      pair.subject = subject();
      pair.floor = floor();
    } else {
      pair.floor = floor();
      pair.subject = subject();
    }
    pairs.push_back(pair);
  }
  if (pairs.empty()) return;
  std::vector<double> all, close, far, closeFloors, farFloors;
  for (const auto& pair : pairs) {
    if (pair.floor <= 0) continue;
    const auto ratio = pair.subject / pair.floor;
    all.push_back(ratio);
    (pair.floor < farFrom ? close : far).push_back(ratio);
    (pair.floor < farFrom ? closeFloors : farFloors).push_back(pair.floor);
  }
  state.counters[ratioCounter] = CallBlocks::median(all);
  state.counters[closeShareCounter] =
      static_cast<double>(close.size()) / static_cast<double>(std::max<std::size_t>(1, all.size()));
  // A state the run never saw has no figure at all, rather than a zero that reads as one; nor
  // has one of a few blocks only, whose floor was slow for some other reason (a preemption, a
  // sleep) and whose ratio says nothing of the state.
  const auto seen = [&](const std::vector<double>& blocks) {
    return blocks.size() * 10 >= all.size();
  };
  if (seen(close)) {
    state.counters[closeRatioCounter] = CallBlocks::median(close);
    state.counters[closeFloorCounter] = CallBlocks::median(closeFloors);
  }
  if (seen(far)) {
    state.counters[farRatioCounter] = CallBlocks::median(far);
    state.counters[farFloorCounter] = CallBlocks::median(farFloors);
  }
}

}  // namespace bench
