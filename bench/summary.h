// The figures a benchmark binary prints after its runs, each beside its goal. Times are shown
// only as ratios to a baseline timed in the same run: the machines are shared and noisy, so an
// absolute time says little, while two figures taken side by side still compare.
#pragma once

#include <benchmark/benchmark.h>

#include <optional>
#include <ostream>
#include <string>

namespace bench {

// The largest acceptable value, and a tighter one that applies when the process may run on two
// or more cores, where a waiting thread can afford to spin while the other one works.
struct Goal {
  std::optional<double> atMost;
  std::optional<double> atMostWithTwoCores;
};

inline Goal atMost(double limit) { return Goal{limit, std::nullopt}; }

// Benchmarks are named as registered, with their arguments ("postAndDispatch/1000") and
// without suffixes such as "/real_time". Both return true, so that a benchmark file can declare
// its figures in the initializer of a namespace-scope constant.
bool compareTimes(std::string label, std::string subject, std::string baseline, Goal goal = {});
// The same for a benchmark that timed an operation and its floor in pairs of blocks
// (interleaved.h): the median of its repetitions' ratios, each the median of the repetition's
// pairs, with the summed ratio of the pairs beside it.
bool compareInterleaved(std::string label, std::string benchmark, Goal goal = {});
bool showCounter(std::string label, std::string benchmark, std::string counter, Goal goal = {});
// The median and the 50th, 90th and 99th percentiles of one call that a benchmark timed with
// TailLatency (tail_latency.h), on one line; for an interleaved benchmark, its floor's on the
// next.
bool showTailLatency(std::string benchmark);

// A condition the whole binary runs in, printed above its figures.
bool noteCondition(std::string condition);

void recordRun(const benchmark::BenchmarkReporter::Run& run);
void printSummary(std::ostream& out);
// True once a benchmark has reported an error, such as an answer that never came.
bool anyRunFailed();

}  // namespace bench
