// An operation and its floor, timed in one run in alternating blocks of calls. Two runs taken
// one after the other may find the machine in different states (a pinned pair of cores here
// flips between a far and a close placement, which changes a round trip several times over),
// so their ratio would compare unlike with unlike; blocks a millisecond or so long, taken in
// turn, see the same states in the same proportions. The ratio of the two means is reported for
// each repetition, beside each side's percentiles and, where a design spins, the processor time
// of both threads per call.
//
// Each side keeps its own threads, pinned by the caller. A block long enough lets the idle
// side's threads fall asleep, so that they do not spin beside the other side's. The first few
// calls of a block, which wake those threads and let their spins adapt again, are not timed:
// they measure the turn-taking, not the operation.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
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

inline std::chrono::nanoseconds cpuOf(std::optional<clockid_t> helper) {
  return threadCpuTime() + (helper ? cpuTimeOf(*helper) : std::chrono::nanoseconds{});
}

template <typename Call>
void timeBlock(TailLatency& tail, Call& call, const BlockShape& shape,
               std::optional<clockid_t> helper, std::chrono::nanoseconds& cpu) {
  for (int i = 0; i < shape.untimedCalls; ++i) call();
  const auto before = cpuOf(helper);
  for (std::int64_t i = 0; i < shape.timedCalls; ++i) tail.time(call);
  cpu += cpuOf(helper) - before;
}

}  // namespace interleaving

// Each iteration of the benchmark is one timed call of either side. Returns how many calls each
// side made, timed or not.
template <typename Subject, typename Floor>
std::int64_t timeInterleaved(benchmark::State& state, Subject&& subject, Floor&& floor,
                             BlockShape shape = {}, HelperClocks clocks = {}) {
  const auto expected = static_cast<std::size_t>(state.max_iterations / 2 + shape.timedCalls);
  TailLatency subjectTail(expected);
  TailLatency floorTail(expected);
  std::chrono::nanoseconds subjectCpu{};
  std::chrono::nanoseconds floorCpu{};
  std::int64_t blocks = 0;
  while (state.KeepRunningBatch(2 * shape.timedCalls)) {
    interleaving::timeBlock(subjectTail, subject, shape, clocks.subject, subjectCpu);
    interleaving::timeBlock(floorTail, floor, shape, clocks.floor, floorCpu);
    ++blocks;
  }
  if (blocks == 0) return 0;
  subjectTail.report(state);
  floorTail.report(state, floorCounters);
  const auto floorMean = floorTail.meanNs();
  if (floorMean > 0) state.counters[ratioToFloorCounter] = subjectTail.meanNs() / floorMean;
  const auto calls = static_cast<double>(blocks * shape.timedCalls);
  if (clocks.subject) {
    state.counters[cpuPerCallCounter] = static_cast<double>(subjectCpu.count()) / calls;
  }
  if (clocks.floor) {
    state.counters[floorCpuPerCallCounter] = static_cast<double>(floorCpu.count()) / calls;
  }
  return blocks * (shape.timedCalls + shape.untimedCalls);
}

}  // namespace bench
