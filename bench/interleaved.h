// An operation and its floor, timed in one run in alternating blocks of calls. Two runs taken
// one after the other may find the machine in different states (a pinned pair of cores here
// flips between a far and a close placement, which changes a round trip several times over),
// so their ratio would compare unlike with unlike; blocks a millisecond or so long, taken in
// turn, see the same states in the same proportions. The ratio of the two means is reported for
// each repetition, beside each side's percentiles and, where a design spins, the processor time
// of both threads per call.
//
// The ratio and the processor time come from blocks timed as a whole: a clock read costs a fair
// part of a short trip, and two per call would add the same to both sides and pull every ratio
// towards 1. The percentiles come from blocks of their own, each call timed.
//
// Each side keeps its own threads, pinned by the caller. A block long enough lets the idle
// side's threads fall asleep, so that they do not spin beside the other side's. The first few
// calls of a block, which wake those threads and let their spins adapt again, are not timed:
// they measure the turn-taking, not the operation.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tail_latency.h"
#include "thread_cpu_time.h"

namespace bench {

inline constexpr const char* ratioToFloorCounter = "ratioToFloor";
inline constexpr const char* cpuPerCallCounter = "cpuNsPerCall";
inline constexpr const char* floorCpuPerCallCounter = "floorCpuNsPerCall";

// How many calls of a side a block times, after how many untimed ones. A call that lasts long
// enough to dwarf a wake-up (a burst) needs no untimed ones.
struct BlockShape {
  std::int64_t timedCalls = 1000;
  int untimedCalls = 16;
};

// The other thread whose processor time counts with the calling thread's, for each side.
struct HelperClocks {
  std::optional<clockid_t> subject;
  std::optional<clockid_t> floor;
};

namespace interleaving {

using Clock = std::chrono::steady_clock;

inline std::chrono::nanoseconds cpuOf(std::optional<clockid_t> helper) {
  return threadCpuTime() + (helper ? cpuTimeOf(*helper) : std::chrono::nanoseconds{});
}

// One side's figures over the run: its blocks timed whole, and its calls timed one by one.
struct Side {
  explicit Side(std::size_t expectedCalls) : tail(expectedCalls) {}
  TailLatency tail;
  Clock::duration wholeTime{};
  std::chrono::nanoseconds cpu{};
};

template <typename Call>
void timeWholeBlock(Side& side, Call& call, const BlockShape& shape,
                    std::optional<clockid_t> helper) {
  for (int i = 0; i < shape.untimedCalls; ++i) call();
  const auto cpuBefore = cpuOf(helper);
  const auto start = Clock::now();
  for (std::int64_t i = 0; i < shape.timedCalls; ++i) call();
  side.wholeTime += Clock::now() - start;
  side.cpu += cpuOf(helper) - cpuBefore;
}

template <typename Call>
void timeEachCallOfBlock(Side& side, Call& call, const BlockShape& shape) {
  for (int i = 0; i < shape.untimedCalls; ++i) call();
  for (std::int64_t i = 0; i < shape.timedCalls; ++i) side.tail.time(call);
}

}  // namespace interleaving

// Each iteration of the benchmark is one timed call of either side. Returns how many calls each
// side made, timed or not.
template <typename Subject, typename Floor>
std::int64_t timeInterleaved(benchmark::State& state, Subject&& subject, Floor&& floor,
                             BlockShape shape = {}, HelperClocks clocks = {}) {
  using namespace interleaving;
  const auto expected = static_cast<std::size_t>(state.max_iterations / 4 + shape.timedCalls);
  Side subjectSide(expected);
  Side floorSide(expected);
  std::int64_t rounds = 0;
  while (state.KeepRunningBatch(4 * shape.timedCalls)) {
    // Which side goes first alternates, so that neither always follows the other's wake-up.
    if (rounds % 2 == 0) {
      timeWholeBlock(subjectSide, subject, shape, clocks.subject);
      timeWholeBlock(floorSide, floor, shape, clocks.floor);
    } else {
      timeWholeBlock(floorSide, floor, shape, clocks.floor);
      timeWholeBlock(subjectSide, subject, shape, clocks.subject);
    }
    timeEachCallOfBlock(subjectSide, subject, shape);
    timeEachCallOfBlock(floorSide, floor, shape);
    ++rounds;
  }
  if (rounds == 0) return 0;
  subjectSide.tail.report(state);
  floorSide.tail.report(state, floorCounters);
  if (floorSide.wholeTime.count() > 0) {
    state.counters[ratioToFloorCounter] = std::chrono::duration<double>(subjectSide.wholeTime) /
                                          std::chrono::duration<double>(floorSide.wholeTime);
  }
  const auto calls = static_cast<double>(rounds * shape.timedCalls);
  if (clocks.subject) {
    state.counters[cpuPerCallCounter] = static_cast<double>(subjectSide.cpu.count()) / calls;
  }
  if (clocks.floor) {
    state.counters[floorCpuPerCallCounter] = static_cast<double>(floorSide.cpu.count()) / calls;
  }
  return rounds * 2 * (shape.timedCalls + shape.untimedCalls);
}

}  // namespace bench
