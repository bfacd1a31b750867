// The entry point of every benchmark binary: the usual Google Benchmark run, then the summary.
// The exit status tells whether every benchmark ran to the end, never whether a goal was met.
#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>

#include "platform.h"
#include "summary.h"
#include "summary_reporter.h"

// A benchmark keeps to a session of processes of its own unless told to join one: the windows
// of other runs would otherwise take part in its broadcasts.
void useOwnSession() {
  if (platform::environmentVariable("ZELT_SESSION")) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto unique = std::random_device{}() ^ static_cast<unsigned>(now);
  platform::setEnvironmentVariable("ZELT_SESSION", "bench-" + std::to_string(unique));
}

int main(int argc, char** argv) {
  useOwnSession();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::printSummary(std::cout);
  benchmark::Shutdown();
  return bench::anyRunFailed() ? 1 : 0;
}
