// An operation against its floor, as pairs of blocks of calls: a block of the operation and a
// block of the floor, taken one right after the other, so that both see the machine in the same
// state. Each pair gives a ratio of its own, and the figure is the median of those ratios.
//
// A ratio of all the subject's time to all the floor's would let one block that the scheduler
// preempted (a parallel build takes a core for a few milliseconds) move the figure of a whole run;
// the median of the pairs leaves it out as one pair among many. So that nobody need take the
// median's word for it, the summed ratio over the same pairs is reported beside it.
//
// Nothing here reads a clock: the blocks come from whoever times them, and the arithmetic can be
// checked with blocks made up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace bench {

// What a block took per call, in nanoseconds: on the clock, and of processor time where the
// block counted it.
struct BlockTime {
  double wallNs = 0;
  double cpuNs = 0;
};

struct BlockPair {
  BlockTime subject;
  BlockTime floor;
  bool subjectFirst = true;
};

// The subject's block comes first in every other pair, so that neither side always runs right
// after the other's wake-up, nor always first after the pause between pairs.
inline bool subjectFirstIn(std::size_t pair) { return pair % 2 == 0; }

// How far below the pair loop's frame the blocks of a pair run: sixteen depths in turn, 272
// bytes apart, spread over a page. A processor holds a load back behind an earlier store whose
// address ends in the same 12 bits, so a call's time depends on where its stack lies against the
// data it reads, which is where the process happened to be placed: one run in five or ten of the
// same program found every figure 10-30% off, either way. Both blocks of a pair run at one depth.
inline std::size_t stackDepthOf(std::size_t pair) { return (pair % 16) * 16 * 17 % 4096; }

// The blocks run in a frame of their own, below the space taken: what a compiler takes in line
// would keep its locals in the frame above it.
template <typename Blocks>
[[gnu::noinline]] BlockPair runBlocks(Blocks& blocks) {
  return blocks();
}

template <typename Blocks>
[[gnu::noinline]] BlockPair atStackDepth(std::size_t depth, Blocks& blocks) {
  auto* below = static_cast<volatile char*>(__builtin_alloca(depth + 1));
  below[0] = 0;
  return runBlocks(blocks);
}

// Takes pairs as long as `keepRunning` says, each block from `subjectBlock` or `floorBlock`, and
// runs `afterPair` between pairs (never between the two blocks of one). One pair is taken first
// and thrown away: it pays for what the first calls of a run set up (caches, allocations, the
// other threads' first wake-up), which no later pair pays again.
template <typename KeepRunning, typename SubjectBlock, typename FloorBlock, typename AfterPair>
std::vector<BlockPair> takePairs(KeepRunning keepRunning, SubjectBlock subjectBlock,
                                 FloorBlock floorBlock, AfterPair afterPair,
                                 std::size_t expectedPairs = 0) {
  subjectBlock();
  floorBlock();
  std::vector<BlockPair> pairs;
  pairs.reserve(expectedPairs);
  while (keepRunning()) {
    const bool subjectFirst = subjectFirstIn(pairs.size());
    auto takePair = [&] {
      BlockPair pair;
      pair.subjectFirst = subjectFirst;
      if (subjectFirst) {
        pair.subject = subjectBlock();
        pair.floor = floorBlock();
      } else {
        pair.floor = floorBlock();
        pair.subject = subjectBlock();
      }
      return pair;
    };
    pairs.push_back(atStackDepth(stackDepthOf(pairs.size()), takePair));
    afterPair();
  }
  return pairs;
}

// The true median: of an even count, the mean of the two middle values.
inline double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto half = values.size() / 2;
  const auto upper = values.begin() + static_cast<std::ptrdiff_t>(half);
  std::nth_element(values.begin(), upper, values.end());
  if (values.size() % 2 == 1) return *upper;
  return (*std::max_element(values.begin(), upper) + *upper) / 2;
}

// The pairs of one state of the machine, when they were sorted by what their floor took.
struct PairClass {
  double ratio = 0;
  double floorNs = 0;
  double share = 0;
};

struct PairFigures {
  std::size_t pairs = 0;
  // Pairs left out, by the one rule there is: a floor block that took no time gives no ratio.
  std::size_t droppedPairs = 0;
  double ratio = 0;
  double summedRatio = 0;
  double subjectCpuNs = 0;
  double floorCpuNs = 0;
  // Each present only when at least a tenth of the pairs fell in it: a state the run never saw
  // has no figure, rather than a zero that reads as one; nor has one of a few pairs only, whose
  // floor was slow for some other reason (a preemption, a sleep) and whose ratio says nothing of
  // the state.
  std::optional<PairClass> close;
  std::optional<PairClass> far;
};

namespace pairing {

struct Classed {
  std::vector<double> ratios;
  std::vector<double> floors;
};

inline std::optional<PairClass> figuresOf(const Classed& pairs, std::size_t allPairs) {
  if (pairs.ratios.empty() || pairs.ratios.size() * 10 < allPairs) return std::nullopt;
  return PairClass{medianOf(pairs.ratios), medianOf(pairs.floors),
                   static_cast<double>(pairs.ratios.size()) / static_cast<double>(allPairs)};
}

}  // namespace pairing

// A pair whose floor took at least `farFromNs` per call ran with the machine's cores far apart;
// without a border, the pairs are not sorted.
inline std::optional<PairFigures> figuresOf(const std::vector<BlockPair>& pairs,
                                            std::optional<double> farFromNs = std::nullopt) {
  PairFigures figures;
  std::vector<double> ratios;
  pairing::Classed close;
  pairing::Classed far;
  double subjectNs = 0;
  double floorNs = 0;
  for (const auto& pair : pairs) {
    if (pair.floor.wallNs <= 0) {
      ++figures.droppedPairs;
      continue;
    }
    const auto ratio = pair.subject.wallNs / pair.floor.wallNs;
    ratios.push_back(ratio);
    subjectNs += pair.subject.wallNs;
    floorNs += pair.floor.wallNs;
    figures.subjectCpuNs += pair.subject.cpuNs;
    figures.floorCpuNs += pair.floor.cpuNs;
    if (farFromNs) {
      auto& state = pair.floor.wallNs < *farFromNs ? close : far;
      state.ratios.push_back(ratio);
      state.floors.push_back(pair.floor.wallNs);
    }
  }
  if (ratios.empty()) return std::nullopt;
  figures.pairs = ratios.size();
  const auto count = static_cast<double>(figures.pairs);
  figures.ratio = medianOf(ratios);
  figures.summedRatio = subjectNs / floorNs;
  figures.subjectCpuNs /= count;
  figures.floorCpuNs /= count;
  figures.close = pairing::figuresOf(close, figures.pairs);
  figures.far = pairing::figuresOf(far, figures.pairs);
  return figures;
}

}  // namespace bench
