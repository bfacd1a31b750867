// The entry point of every benchmark binary: the usual Google Benchmark run, then the summary.
// The exit status tells whether every benchmark ran to the end, never whether a goal was met.
#include <benchmark/benchmark.h>

#include <iostream>

#include "summary.h"
#include "summary_reporter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::printSummary(std::cout);
  benchmark::Shutdown();
  return bench::anyRunFailed() ? 1 : 0;
}
