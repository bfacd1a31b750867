// A ratio between two round trips across processes that compares like with like. The machines
// are virtual: a pinned pair of cores is either "close" (a trip of about 100 ns) or "far" (about
// 400 ns), and which it is can change between two benchmarks of one run, or in the middle of one.
// So the subject and its floor run in pairs of blocks within one benchmark (interleaved.h), each
// block a fraction of a millisecond, and each block of the subject is set against the floor's block
// beside it. The pairs are sorted by what the floor took into the two states (a floor's trip
// takes under 200 ns with the cores close, over 300 ns with them far), and the ratio is reported
// for each as well as over all.
//
// The other process of the idle side spins for up to the waiter's budget before it sleeps, and it
// shares the core with the other side's process: each block begins with a warm-up, untimed, that
// outlasts that spin and wakes its own partner.
#pragma once

#include "interleaved.h"
#include "waker.h"

namespace bench {

// Blocks of calls, timed as a whole: a clock read costs a fair part of a trip with the cores
// close, and two of them per call would add the same to subject and floor, pulling every ratio
// towards 1. What the calls' tails look like, the benchmarks that time each call show.
class CallBlocks {
 public:
  static constexpr BlockShape shape{
      .timedCalls = 400, .untimedCalls = 0, .untimedFor = 3 * platform::posix::spinBudget};

  // The mean of the block's calls. `finish` ends the work the calls began (posts, which the end
  // of their batch waits for) and counts in the block's time.
  template <typename Call, typename Finish>
  static BlockTime meanCall(Call&& call, Finish&& finish) {
    return timeBlock(call, finish, shape);
  }
  template <typename Call>
  static BlockTime meanCall(Call&& call) {
    return meanCall(call, [] {});
  }
};

}  // namespace bench
