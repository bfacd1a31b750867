#include "summary.h"

#include <sched.h>

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "interleaved.h"
#include "tail_latency.h"

namespace bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

// With no baseline, the subject timed its floor itself, interleaved, and reports the ratio.
struct TimeComparison {
  std::string label;
  std::string subject;
  std::string baseline;
  Goal goal;
};

struct CounterView {
  std::string label;
  std::string benchmark;
  std::string counter;
  Goal goal;
};

struct Samples {
  std::vector<double> secondsPerIteration;
  std::map<std::string, std::vector<double>> counters;

  void add(const Run& run) {
    secondsPerIteration.push_back(run.GetAdjustedRealTime() /
                                  benchmark::GetTimeUnitMultiplier(run.time_unit));
    for (const auto& [name, counter] : run.counters) counters[name].push_back(counter.value);
  }
};

// Every repetition of a benchmark, of which the summary takes the median, a figure that one
// preempted run cannot move. With --benchmark_report_aggregates_only the repetitions are not
// reported, and the median that the library computed stands in for them.
struct Measurements {
  Samples repetitions;
  Samples medians;

  const Samples& best() const {
    return repetitions.secondsPerIteration.empty() ? medians : repetitions;
  }
};

struct Summary {
  std::vector<TimeComparison> comparisons;
  std::vector<CounterView> counterViews;
  std::vector<std::string> tailViews;
  std::map<std::string, Measurements> measured;
  std::vector<std::string> conditions;
  bool anyRunFailed = false;
};

Summary& summary() {
  static Summary instance;
  return instance;
}

std::string nameOf(const Run& run) {
  const auto& name = run.run_name;
  return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

std::optional<double> medianTime(const std::string& benchmark) {
  const auto found = summary().measured.find(benchmark);
  if (found == summary().measured.end()) return std::nullopt;
  return median(found->second.best().secondsPerIteration);
}

std::optional<double> medianCounter(const std::string& benchmark, const std::string& counter) {
  const auto found = summary().measured.find(benchmark);
  if (found == summary().measured.end()) return std::nullopt;
  const auto& counters = found->second.best().counters;
  const auto values = counters.find(counter);
  if (values == counters.end()) return std::nullopt;
  return median(values->second);
}

// The cores this process may run on, which is what `taskset` restricts, rather than the cores
// the machine has.
int availableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return CPU_COUNT(&cores);
}

std::optional<double> applicableLimit(const Goal& goal) {
  if (goal.atMostWithTwoCores && availableCores() >= 2) return goal.atMostWithTwoCores;
  return goal.atMost;
}

// `aside` is shown after the goal, when there is one: a figure that the value is best read
// beside.
void printFigure(std::ostream& out, const std::string& label, const char* kind,
                 std::optional<double> value, const Goal& goal, const std::string& aside = {}) {
  out << label << ": " << kind << " = ";
  if (!value) {
    out << "not measured in this run\n";
    return;
  }
  out << std::setprecision(3) << *value;
  if (const auto limit = applicableLimit(goal)) {
    out << "  (goal <= " << *limit << ": " << (*value <= *limit ? "met" : "MISSED") << ")";
  }
  out << aside << '\n';
}

std::optional<double> ratioOf(const TimeComparison& comparison) {
  if (comparison.baseline.empty()) return medianCounter(comparison.subject, ratioCounter);
  const auto subject = medianTime(comparison.subject);
  const auto baseline = medianTime(comparison.baseline);
  if (!subject || !baseline || *baseline <= 0) return std::nullopt;
  return *subject / *baseline;
}

// The ratio of pairs is the median of the pairs' own; the ratio of all their time, which one
// preempted block can move, is shown beside it, so that the two can be compared.
std::string summedBeside(const TimeComparison& comparison) {
  if (!comparison.baseline.empty()) return {};
  const auto summed = medianCounter(comparison.subject, summedRatioCounter);
  if (!summed) return {};
  std::ostringstream aside;
  aside << std::setprecision(3) << "; summed ratio = " << *summed;
  return aside.str();
}

// Nanoseconds per call: the median of the repetitions' mean times (or of the means the
// benchmark timed itself, which an interleaved one must), then the median of each percentile
// over the repetitions.
void printTail(std::ostream& out, const std::string& title, const std::string& benchmark,
               const TailCounters& names, std::optional<double> meanSeconds) {
  out << "latency of " << title << ", ns:";
  const auto meanNs = medianCounter(benchmark, names.mean);
  if (!meanNs && !meanSeconds) {
    out << " not measured in this run\n";
    return;
  }
  out << std::fixed << std::setprecision(0) << " mean " << (meanNs ? *meanNs : *meanSeconds * 1e9);
  const std::pair<const char*, const char*> percentiles[] = {
      {"p50", names.p50}, {"p90", names.p90}, {"p99", names.p99}};
  for (const auto& [shown, counter] : percentiles) {
    const auto value = medianCounter(benchmark, counter);
    out << ", " << shown << ' ' << (value ? *value : 0.0);
  }
  out << std::defaultfloat << '\n';
}

void printTails(std::ostream& out, const std::string& benchmark) {
  printTail(out, benchmark, benchmark, ownCounters, medianTime(benchmark));
  if (medianCounter(benchmark, floorCounters.mean)) {
    printTail(out, benchmark + ", its floor", benchmark, floorCounters, std::nullopt);
  }
}

}  // namespace

bool compareTimes(std::string label, std::string subject, std::string baseline, Goal goal) {
  summary().comparisons.push_back(
      {std::move(label), std::move(subject), std::move(baseline), goal});
  return true;
}

bool compareInterleaved(std::string label, std::string benchmark, Goal goal) {
  summary().comparisons.push_back({std::move(label), std::move(benchmark), "", goal});
  return true;
}

bool showCounter(std::string label, std::string benchmark, std::string counter, Goal goal) {
  summary().counterViews.push_back(
      {std::move(label), std::move(benchmark), std::move(counter), goal});
  return true;
}

bool showTailLatency(std::string benchmark) {
  summary().tailViews.push_back(std::move(benchmark));
  return true;
}

bool noteCondition(std::string condition) {
  summary().conditions.push_back(std::move(condition));
  return true;
}

void recordRun(const Run& run) {
  // A run that failed measured nothing; of the aggregates (mean, spread, complexity fits),
  // only the median means the same as a repetition does.
  if (run.error_occurred) summary().anyRunFailed = true;
  if (run.error_occurred || run.iterations == 0) return;
  if (run.run_type == Run::RT_Iteration) {
    summary().measured[nameOf(run)].repetitions.add(run);
  } else if (run.aggregate_name == "median") {
    summary().measured[nameOf(run)].medians.add(run);
  }
}

void printSummary(std::ostream& out) {
  out << "\nSummary, " << availableCores() << " core(s) available";
  for (const auto& condition : summary().conditions) out << ", " << condition;
  out << ":\n";
  for (const auto& comparison : summary().comparisons) {
    printFigure(out, comparison.label, "ratio", ratioOf(comparison), comparison.goal,
                summedBeside(comparison));
  }
  for (const auto& view : summary().counterViews) {
    printFigure(out, view.label, view.counter.c_str(), medianCounter(view.benchmark, view.counter),
                view.goal);
  }
  for (const auto& benchmark : summary().tailViews) printTails(out, benchmark);
}

bool anyRunFailed() { return summary().anyRunFailed; }

}  // namespace bench
