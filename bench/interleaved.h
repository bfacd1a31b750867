// An operation and its floor, timed in one run in pairs of blocks of calls (paired_blocks.h). Two
// runs taken one after the other may find the machine in different states (a pinned pair of
// cores here flips between a far and a close placement, which changes a round trip several times
// over), so their ratio would compare unlike with unlike; blocks a millisecond or so long, taken
// side by side, see the same states. Each repetition reports the median of its pairs' ratios and
// the summed ratio beside it, each side's percentiles and, where a design spins, the processor
// time of both threads per call.
//
// The ratio and the processor time come from blocks timed as a whole: a clock read costs a fair
// part of a short trip, and two per call would add the same to both sides and pull every ratio
// towards 1. The percentiles come from blocks of their own, each call timed, taken between pairs.
//
// Each side keeps its own threads, pinned by the caller. A block long enough lets the idle
// side's threads fall asleep, so that they do not spin beside the other side's. The first calls
// of a block, which wake those threads and let their spins adapt again, are not timed: they
// measure the turn-taking, not the operation.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "paired_blocks.h"
#include "tail_latency.h"
#include "thread_cpu_time.h"

namespace bench {

inline constexpr const char* ratioCounter = "ratio";
inline constexpr const char* summedRatioCounter = "summedRatio";
inline constexpr const char* pairsCounter = "pairs";
inline constexpr const char* droppedPairsCounter = "droppedPairs";
inline constexpr const char* cpuPerCallCounter = "cpuNsPerCall";
inline constexpr const char* floorCpuPerCallCounter = "floorCpuNsPerCall";
inline constexpr const char* closeRatioCounter = "ratioClose";
inline constexpr const char* farRatioCounter = "ratioFar";
inline constexpr const char* closeShareCounter = "closeShare";
inline constexpr const char* closeFloorCounter = "floorCloseNs";
inline constexpr const char* farFloorCounter = "floorFarNs";

// How many calls of a side a block times, after how many untimed ones, and for how long at least
// the untimed ones go on. A call that lasts long enough to dwarf a wake-up (a burst) needs no
// untimed ones. The calls a block makes for `untimedFor` are not counted: timeInterleaved, which
// tells its caller how many calls each side made, is for shapes without it.
struct BlockShape {
  std::int64_t timedCalls = 1000;
  int untimedCalls = 16;
  std::chrono::nanoseconds untimedFor{};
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

template <typename Call>
void warmUp(Call& call, const BlockShape& shape) {
  for (int i = 0; i < shape.untimedCalls; ++i) call();
  if (shape.untimedFor.count() == 0) return;
  for (const auto until = Clock::now() + shape.untimedFor; Clock::now() < until;) call();
}

inline double nsPerCall(std::chrono::nanoseconds taken, const BlockShape& shape) {
  return static_cast<double>(taken.count()) / static_cast<double>(shape.timedCalls);
}

template <typename Call>
void timeEachCallOfBlock(TailLatency& tail, Call& call, const BlockShape& shape) {
  warmUp(call, shape);
  for (std::int64_t i = 0; i < shape.timedCalls; ++i) tail.time(call);
}

inline void reportPairs(benchmark::State& state, const std::vector<BlockPair>& pairs,
                        std::optional<double> farFromNs, const HelperClocks& clocks) {
  const auto figures = figuresOf(pairs, farFromNs);
  if (!figures) return;
  state.counters[ratioCounter] = figures->ratio;
  state.counters[summedRatioCounter] = figures->summedRatio;
  state.counters[pairsCounter] = static_cast<double>(figures->pairs);
  state.counters[droppedPairsCounter] = static_cast<double>(figures->droppedPairs);
  if (clocks.subject) state.counters[cpuPerCallCounter] = figures->subjectCpuNs;
  if (clocks.floor) state.counters[floorCpuPerCallCounter] = figures->floorCpuNs;
  if (!farFromNs) return;
  state.counters[closeShareCounter] = figures->close ? figures->close->share : 0;
  if (figures->close) {
    state.counters[closeRatioCounter] = figures->close->ratio;
    state.counters[closeFloorCounter] = figures->close->floorNs;
  }
  if (figures->far) {
    state.counters[farRatioCounter] = figures->far->ratio;
    state.counters[farFloorCounter] = figures->far->floorNs;
  }
}

// Pairs for a benchmark: none when it failed before it began, since its calls may not work.
template <typename KeepRunning, typename SubjectBlock, typename FloorBlock, typename AfterPair>
std::vector<BlockPair> takePairsOf(benchmark::State& state, KeepRunning keepRunning,
                                   SubjectBlock subjectBlock, FloorBlock floorBlock,
                                   AfterPair afterPair, std::size_t expectedPairs) {
  if (state.error_occurred()) {
    while (keepRunning()) {
    }
    return {};
  }
  return takePairs(keepRunning, subjectBlock, floorBlock, afterPair, expectedPairs);
}

}  // namespace interleaving

// One block of calls timed as a whole, after its untimed ones. `finish` ends the work the calls
// began (posts, which the end of their batch waits for) and counts in the block's time. The
// processor time, of this thread and of `helper`, is counted only when a helper is given.
template <typename Call, typename Finish>
BlockTime timeBlock(Call& call, Finish& finish, const BlockShape& shape,
                    std::optional<clockid_t> helper = std::nullopt) {
  using interleaving::Clock;
  interleaving::warmUp(call, shape);
  finish();
  const auto cpuBefore = helper ? interleaving::cpuOf(helper) : std::chrono::nanoseconds{};
  const auto start = Clock::now();
  for (std::int64_t i = 0; i < shape.timedCalls; ++i) call();
  finish();
  const auto wall = Clock::now() - start;
  BlockTime taken;
  taken.wallNs = interleaving::nsPerCall(wall, shape);
  if (helper) taken.cpuNs = interleaving::nsPerCall(interleaving::cpuOf(helper) - cpuBefore, shape);
  return taken;
}

// Each iteration of the benchmark is one timed call of either side. Returns how many calls each
// side made, timed or not.
template <typename Subject, typename Floor>
std::int64_t timeInterleaved(benchmark::State& state, Subject&& subject, Floor&& floor,
                             BlockShape shape = {}, HelperClocks clocks = {}) {
  using namespace interleaving;
  const auto batch = 4 * shape.timedCalls;
  const auto expectedPairs = static_cast<std::size_t>(state.max_iterations / batch + 1);
  const auto expectedCalls = expectedPairs * static_cast<std::size_t>(shape.timedCalls);
  TailLatency subjectTail(expectedCalls);
  TailLatency floorTail(expectedCalls);
  auto nothing = [] {};
  const auto pairs = takePairsOf(
      state, [&] { return state.KeepRunningBatch(batch); },
      [&] { return timeBlock(subject, nothing, shape, clocks.subject); },
      [&] { return timeBlock(floor, nothing, shape, clocks.floor); },
      [&] {
        timeEachCallOfBlock(subjectTail, subject, shape);
        timeEachCallOfBlock(floorTail, floor, shape);
      },
      expectedPairs);
  if (pairs.empty()) return 0;
  subjectTail.report(state);
  floorTail.report(state, floorCounters);
  reportPairs(state, pairs, std::nullopt, clocks);
  // The pair thrown away made one whole block of each side's calls, without the timed-one-by-one
  // block that follows each pair kept.
  const auto callsPerBlock = shape.timedCalls + shape.untimedCalls;
  return static_cast<std::int64_t>(2 * pairs.size() + 1) * callsPerBlock;
}

// Each iteration runs one pair of blocks; `subject` and `floor` each time a block of their own
// and return its BlockTime (timeBlock). A pair whose floor took less than `farFromNs` per call
// ran with the cores close.
template <typename Subject, typename Floor>
void timeInPairs(benchmark::State& state, double farFromNs, Subject&& subject, Floor&& floor) {
  const auto pairs = interleaving::takePairsOf(
      state, [&] { return state.KeepRunning(); }, subject, floor, [] {},
      static_cast<std::size_t>(state.max_iterations));
  interleaving::reportPairs(state, pairs, farFromNs, HelperClocks{});
}

}  // namespace bench
