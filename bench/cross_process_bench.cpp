// Round trips between two processes: a send to a window of another process of the session, alone
// and nested, and posts to it, against the floors of the means a session of processes could use,
// timed in the same run: shared memory with busy waiting, shared memory with spin-then-futex, a
// Unix-domain socket pair. Each figure comes with the spread of single trips (p50, p90, p99 in
// nanoseconds), since a waiter that spins shows its cost in the tail. The two processes run on
// cores of their own when two are allowed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "allocation_counter.h"
#include "answer_check.h"
#include "bench_window.h"
#include "client_set_slot_client.h"
#include "core_pinning.h"
#include "host_child_process.h"
#include "installed_libraries.h"
#include "process_ping_pong_floors.h"
#include "session_bench_peer.h"
#include "summary.h"
#include "thread_cpu_time.h"
#include "trip_percentiles.h"

namespace bench {
namespace {

using platform::LParam;
constexpr int postsPerBatch = 1000;

struct GapGoal {
  int microseconds;
  Goal goal;
};
const GapGoal idleGoals[] = {{100, atMost(0.15)}, {1000, atMost(0.03)}, {10000, atMost(0.01)}};

bool declareFigures() {
  compareTimes("cross-process send against shared-memory spin-then-futex", "crossProcessSend",
               "processSpinThenFutexPingPong",
               Goal{.atMost = std::nullopt, .atMostWithTwoCores = 1.5});
  compareTimes("cross-process send against busy waiting", "crossProcessSend",
               "processBusyWaitPingPong");
  compareTimes("cross-process send against spin-then-futex with the request in a line of its own",
               "crossProcessSend", "processRecordSpinThenFutexPingPong");
  compareTimes("cross-process send against a socket pair", "crossProcessSend",
               "processSocketPairPingPong", atMost(1.0));
  compareTimes("nested cross-process send against two spin-then-futex trips",
               "nestedCrossProcessSend", "twoProcessSpinThenFutexPingPongs",
               Goal{.atMost = std::nullopt, .atMostWithTwoCores = 1.5});
  for (const char* suffix : {"/vek:0", "/vek:1"}) {
    compareTimes(std::string("cross-process setSlot against a nested cross-process send, ") +
                     (suffix[5] == '0' ? "copy-data" : "interface") + " route",
                 std::string("crossProcessSetSlot") + suffix, "nestedCrossProcessSend",
                 atMost(1.3));
  }
  compareTimes("cross-process post against a spin-then-futex trip", "crossProcessPost",
               "processSpinThenFutexPingPong", atMost(2.0));
  showCounter("cross-process post, once warmed", "crossProcessPost", "allocationsPerMessage",
              atMost(0.0));
  showCounter("cross-process posts refused by a full queue, per post", "crossProcessPost",
              "refusedPerMessage");
  compareTimes("socket pair against shared-memory spin-then-futex", "processSocketPairPingPong",
               "processSpinThenFutexPingPong");
  compareTimes("spin-then-futex against busy waiting, across processes",
               "processSpinThenFutexPingPong", "processBusyWaitPingPong");
  for (const char* name : {"crossProcessSend", "nestedCrossProcessSend", "processBusyWaitPingPong",
                           "processSpinThenFutexPingPong", "processRecordSpinThenFutexPingPong",
                           "twoProcessSpinThenFutexPingPongs", "processSocketPairPingPong"}) {
    for (const char* counter : {"p50Ns", "p90Ns", "p99Ns"}) {
      showCounter(std::string(counter) + ", " + name, name, counter);
    }
  }
  for (const auto& [microseconds, goal] : idleGoals) {
    showCounter("message loop receiving posts from another process every " +
                    std::to_string(microseconds) + " us",
                "crossProcessPostsAtGap/" + std::to_string(microseconds), "cpuFraction", goal);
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

void pingPong(benchmark::State& state, ProcessPingPong::Means means, int trips = 1) {
  ProcessPingPong pingPong(means);
  const PinnedProcesses pinned(pingPong.child());
  TripPercentiles spread(state);
  std::int64_t value = 0;
  for (auto _ : state) {
    value = spread.time([&] {
      for (int i = 0; i < trips; ++i) value = pingPong.roundTrip(value);
      return value;
    });
  }
  checkAnswers(state, value, trips);
}

}  // namespace

SessionPeer::SessionPeer() : process_(host::besideThisProgram("zelt_bench_session_peer"), {}) {
  window_ = reinterpret_cast<platform::WindowHandle>(
      std::strtoull(process_.readLine().c_str(), nullptr, 16));
}

namespace {

void crossProcessSend(benchmark::State& state) {
  SessionPeer peer;
  const PinnedProcesses pinned(peer.pid());
  TripPercentiles spread(state);
  LParam value = 0;
  for (auto _ : state) {
    value = spread.time(
        [&] { return platform::sendMessage(peer.window(), peerMessage::echo, 0, value); });
  }
  checkAnswers(state, value, 1);
}
BENCHMARK(crossProcessSend)->UseRealTime();

// The peer sends back to a window of the waiting sender before it answers: two round trips, the
// inner one served by a thread blocked in its send.
void nestedCrossProcessSend(benchmark::State& state) {
  SessionPeer peer;
  OwnedWindow self;
  const PinnedProcesses pinned(peer.pid());
  TripPercentiles spread(state);
  LParam value = 0;
  for (auto _ : state) {
    value = spread.time([&] {
      return platform::sendMessage(peer.window(), peerMessage::bounce, self.asWParam(), value);
    });
  }
  checkAnswers(state, value, 2);
}
BENCHMARK(nestedCrossProcessSend)->UseRealTime();

// One post per iteration; after every batch the poster waits until the peer has dispatched it,
// so that the queue never just fills.
void crossProcessPost(benchmark::State& state) {
  SessionPeer peer;
  const PinnedProcesses pinned(peer.pid());
  const auto dispatchedSoFar = [&] {
    return platform::sendMessage(peer.window(), peerMessage::countedSoFar, 0, 0);
  };
  const auto awaitDispatched = [&](LParam posted) {
    while (dispatchedSoFar() < posted) {
    }
  };
  LParam posted = 0;
  for (int i = 0; i < postsPerBatch; ++i)
    posted += platform::postMessage(peer.window(), peerMessage::counted, 0, 0);
  awaitDispatched(posted);
  const auto allocationsBefore = threadAllocationCount();
  std::int64_t refused = 0;
  for (auto _ : state) {
    while (!platform::postMessage(peer.window(), peerMessage::counted, 0, 0)) ++refused;
    if (++posted % postsPerBatch == 0) awaitDispatched(posted);
  }
  awaitDispatched(posted);
  state.counters["allocationsPerMessage"] =
      static_cast<double>(threadAllocationCount() - allocationsBefore) /
      static_cast<double>(state.iterations());
  state.counters["refusedPerMessage"] =
      static_cast<double>(refused) / static_cast<double>(state.iterations());
  if (dispatchedSoFar() != posted) state.SkipWithError("a post went missing");
}
BENCHMARK(crossProcessPost)->UseRealTime();

// The receiver's processor time while it waits in its message loop for posts that another
// process makes at steady gaps, as a fraction of the wall time.
void crossProcessPostsAtGap(benchmark::State& state) {
  OwnedWindow self;
  char handle[32];
  std::snprintf(handle, sizeof handle, "%lx", static_cast<unsigned long>(self.asWParam()));
  host::ChildProcess source(host::besideThisProgram("zelt_bench_session_peer"),
                            {"post", handle, std::to_string(state.range(0))});
  std::chrono::nanoseconds cpu{0};
  std::chrono::nanoseconds wall{0};
  platform::Message message;
  for (auto _ : state) {
    const auto cpuBefore = threadCpuTime();
    const auto wallBefore = std::chrono::steady_clock::now();
    platform::getMessage(message);
    platform::dispatchMessage(message);
    wall += std::chrono::steady_clock::now() - wallBefore;
    cpu += threadCpuTime() - cpuBefore;
  }
  source.closeInput();
  source.wait();
  while (platform::peekMessage(message, true)) {
  }
  state.counters["cpuFraction"] =
      static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
}
BENCHMARK(crossProcessPostsAtGap)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime();

// A client of this process publishing slot 1 to zelt-host in another process, on either route,
// with the host's own libraries. The host prints no trace: two writes to a pipe per message
// would be timed, not the messaging.
void crossProcessSetSlot(benchmark::State& state) {
  host::useHostLibraryFiles();
  host::HostChildProcess hostProcess("--quiet " + std::to_string(benchDevice));
  if (hostProcess.readLine().rfind("window 0x", 0) != 0) {
    state.SkipWithError("zelt-host did not start");
    return;
  }
  std::thread drain([&] {
    while (!hostProcess.readLine().empty()) {
    }
  });
  {
    BenchClient client(state);
    const std::string value = "on air";
    bool refused = false;
    for (auto _ : state) refused = client->setSlot(1, value.c_str(), false) || refused;
    std::string held;
    if (refused || client->slot(1, held) || held != value) {
      state.SkipWithError("the host does not hold the published value");
    }
  }
  hostProcess.write("quit");
  hostProcess.closeInput();
  drain.join();
}
BENCHMARK(crossProcessSetSlot)->Apply(bothRoutes)->UseRealTime();

void processBusyWaitPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedBusyWait);
}
BENCHMARK(processBusyWaitPingPong)->UseRealTime();

void processSpinThenFutexPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedSpinThenFutex);
}
BENCHMARK(processSpinThenFutexPingPong)->UseRealTime();

void processRecordSpinThenFutexPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedRecordSpinThenFutex);
}
BENCHMARK(processRecordSpinThenFutexPingPong)->UseRealTime();

void twoProcessSpinThenFutexPingPongs(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedSpinThenFutex, 2);
}
BENCHMARK(twoProcessSpinThenFutexPingPongs)->UseRealTime();

void processSocketPairPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::socketPair);
}
BENCHMARK(processSocketPairPingPong)->UseRealTime();

}  // namespace
}  // namespace bench
