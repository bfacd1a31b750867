// Round trips between two processes: the floors of the means a session of processes could
// use, timed in the same run. Each figure comes with the spread of single trips (p50, p90, p99
// in nanoseconds), since a waiter that spins shows its cost in the tail. The two processes run on
// cores of their own when two are allowed.
#include <benchmark/benchmark.h>

#include "answer_check.h"
#include "core_pinning.h"
#include "process_ping_pong_floors.h"
#include "summary.h"
#include "trip_percentiles.h"

namespace bench {
namespace {

bool declareFigures() {
  compareTimes("socket pair against shared-memory spin-then-futex", "processSocketPairPingPong",
               "processSpinThenFutexPingPong");
  compareTimes("spin-then-futex against busy waiting, across processes",
               "processSpinThenFutexPingPong", "processBusyWaitPingPong");
  for (const char* name :
       {"processBusyWaitPingPong", "processSpinThenFutexPingPong", "processSocketPairPingPong"}) {
    for (const char* counter : {"p50Ns", "p90Ns", "p99Ns"}) {
      showCounter(std::string(counter) + ", " + name, name, counter);
    }
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

class PinnedProcesses {
 public:
  explicit PinnedProcesses(pid_t child) : allowed_(allowedCores()) {
    if (allowed_.size() < 2) return;
    pinTo(pthread_self(), allowed_[0]);
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(allowed_[1], &only);
    sched_setaffinity(child, sizeof only, &only);
  }
  ~PinnedProcesses() {
    if (allowed_.size() < 2) return;
    cpu_set_t all;
    CPU_ZERO(&all);
    for (const int core : allowed_) CPU_SET(core, &all);
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
  }
  PinnedProcesses(const PinnedProcesses&) = delete;
  PinnedProcesses& operator=(const PinnedProcesses&) = delete;

 private:
  std::vector<int> allowed_;
};

void pingPong(benchmark::State& state, ProcessPingPong::Means means) {
  ProcessPingPong pingPong(means);
  const PinnedProcesses pinned(pingPong.child());
  TripPercentiles spread(state);
  std::int64_t value = 0;
  for (auto _ : state) value = spread.time([&] { return pingPong.roundTrip(value); });
  checkAnswers(state, value, 1);
}

void processBusyWaitPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedBusyWait);
}
BENCHMARK(processBusyWaitPingPong)->UseRealTime();

void processSpinThenFutexPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedSpinThenFutex);
}
BENCHMARK(processSpinThenFutexPingPong)->UseRealTime();

void processSocketPairPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::socketPair);
}
BENCHMARK(processSocketPairPingPong)->UseRealTime();

}  // namespace
}  // namespace bench
