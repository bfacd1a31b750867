// Passes every result to the reporter that --benchmark_format chose, and keeps a copy for the
// summary printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "summary.h"

namespace bench {

class SummaryReporter : public benchmark::BenchmarkReporter {
 public:
  SummaryReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) recordRun(run);
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
};

}  // namespace bench
