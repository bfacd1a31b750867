// Publishing and reading slots with the host emulator on a thread of its own, as a real host
// runs, against the floor of what either route must do: two round trips between the same two
// threads, each carrying a 512-byte block there and back (the request, then the answer that the
// host sends back to the waiting client before the request returns), through a mailbox whose
// threads wait as the platform's do, timed in turn with the operation in blocks of a thousand
// calls (interleaved.h), so that both see the machine in the same state. Also the latency's
// percentiles, and what each operation allocates on the client's thread once warmed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "answer_check.h"
#include "client_set_slot_client.h"
#include "core_pinning.h"
#include "host_thread.h"
#include "host_thread_beside_floor.h"
#include "interleaved.h"
#include "mailbox_ping_pong.h"
#include "summary.h"
#include "tail_latency.h"
#include "trace_writer.h"

namespace bench {
namespace {

const std::string shortValue = "on air";
const std::string longValue(64, 'v');

bool declareFigures() {
  for (const auto& [route, suffix] :
       {std::pair<std::string, std::string>{"copy-data", "/vek:0"}, {"interface", "/vek:1"}}) {
    compareInterleaved("setSlot, host on its own thread, " + route + " route, interleaved",
                       "setSlotBesideFloor" + suffix, atMost(1.3));
    compareInterleaved("slot, host on its own thread, " + route + " route, interleaved",
                       "slotBesideFloor" + suffix, atMost(1.3));
    compareTimes("setSlot, host on its own thread, " + route + " route, run apart",
                 "setSlotOwnThread" + suffix, "twoBlockRoundTrips");
    compareTimes("slot, host on its own thread, " + route + " route, run apart",
                 "slotOwnThread" + suffix, "twoBlockRoundTrips");
    showTailLatency("setSlotBesideFloor" + suffix);
    showTailLatency("slotBesideFloor" + suffix);
    for (const std::string operation : {"setSlotOwnThread", "setSlotLongValueOwnThread",
                                        "setSlotOnlyOwnThread", "slotOwnThread"}) {
      showCounter(operation + ", " + route + " route, allocations per call once warmed",
                  operation + suffix, "clientAllocationsPerCall", atMost(0.0));
      showTailLatency(operation + suffix);
    }
    compareTimes("setSlot with the host keeping its latest trace entries, " + route + " route",
                 "setSlotKeptTraceOwnThread" + suffix, "setSlotOwnThread" + suffix);
    compareTimes(
        "setSlot with the host writing its trace as zelt-host does, " + route + " route, run apart",
        "setSlotWrittenTraceOwnThread" + suffix, "setSlotOwnThread" + suffix);
    compareInterleaved("setSlot with the host writing its trace as zelt-host does, " + route +
                           " route, interleaved with a quiet host",
                       "setSlotWrittenTraceBesideQuiet" + suffix, atMost(1.1));
    showTailLatency("setSlotWrittenTraceBesideQuiet" + suffix);
    showCounter("updateSlotOwnThread (value unchanged), " + route +
                    " route, allocations per call once warmed",
                "updateSlotOwnThread" + suffix, "clientAllocationsPerCall");
  }
  showTailLatency("twoBlockRoundTrips");
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

constexpr std::size_t blockSize = 512;

void twoBlockRoundTrips(benchmark::State& state) {
  MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform, blockSize);
  const PinnedPair pinned(pingPong.answerer());
  platform::LParam value = 0;
  timeEachCall(state, [&] { value = pingPong.roundTrips(value, 2); });
  checkAnswers(state, value, 2);
}
BENCHMARK(twoBlockRoundTrips)->UseRealTime();

// Times the call against a host on its own thread whose slot 1 holds `held` to start with, and
// checks that it still does at the end. The host's trace keeps nothing unless asked to keep its
// default ring of the latest entries.
// What the host's trace does meanwhile: nothing, keep the latest entries, or, as zelt-host does,
// keep none and write each entry as a line through its writer (to the null device here).
enum class HostTrace { quiet, kept, written };

template <typename Call>
void withHostOnItsOwnThread(benchmark::State& state, const std::string& held, Call call,
                            HostTrace trace = HostTrace::quiet) {
  host::HostThread hostThread({benchDevice});
  if (trace != HostTrace::kept) quietTrace(hostThread.host());
  std::FILE* const nullDevice = std::fopen("/dev/null", "w");
  std::optional<host::TraceWriter> writer;
  if (trace == HostTrace::written) {
    writer.emplace([nullDevice](const std::string& lines) {
      std::fwrite(lines.data(), 1, lines.size(), nullDevice);
      std::fflush(nullDevice);
    });
    hostThread.host().trace().streamTo(&*writer);
  }
  hostThread.host().slots().set(benchDevice, 1, held);
  BenchClient client(state);
  pthread_t hostThreadId{};
  hostThread.run([&](host::HostEmulator&) { hostThreadId = pthread_self(); });
  const PinnedPair pinned(hostThreadId);
  timeWarmedCalls(state, [&] { call(*client); });
  checkHeld(state, hostThread.host(), 1, held);
  hostThread.host().trace().streamTo(nullptr);
  writer.reset();
  std::fclose(nullDevice);
}

// The call against a host on its own thread and the floor's two round trips, in turn.
template <typename Call>
void besideFloor(benchmark::State& state, const std::string& held, Call call) {
  HostThreadBesideFloor beside(state, [&](host::HostEmulator& host) {
    quietTrace(host);
    host.slots().set(benchDevice, 1, held);
  });
  beside.time(state, call);
  checkHeld(state, beside.host(), 1, held);
}

void setSlotBesideFloor(benchmark::State& state) {
  besideFloor(state, shortValue,
              [](ccInfodriver& client) { client.setSlot(1, shortValue.c_str(), false); });
}
BENCHMARK(setSlotBesideFloor)->Apply(bothRoutes)->UseRealTime();

void slotBesideFloor(benchmark::State& state) {
  std::string value;
  besideFloor(state, longValue, [&](ccInfodriver& client) {
    client.slot(1, value);
    benchmark::DoNotOptimize(value.data());
  });
  if (value != longValue) state.SkipWithError("the slot read back another value");
}
BENCHMARK(slotBesideFloor)->Apply(bothRoutes)->UseRealTime();

void setSlotOwnThread(benchmark::State& state) {
  withHostOnItsOwnThread(state, shortValue, [](ccInfodriver& client) {
    client.setSlot(1, shortValue.c_str(), false);
  });
}
BENCHMARK(setSlotOwnThread)->Apply(bothRoutes)->UseRealTime();

void setSlotKeptTraceOwnThread(benchmark::State& state) {
  withHostOnItsOwnThread(
      state, shortValue, [](ccInfodriver& client) { client.setSlot(1, shortValue.c_str(), false); },
      HostTrace::kept);
}
BENCHMARK(setSlotKeptTraceOwnThread)->Apply(bothRoutes)->UseRealTime();

void setSlotWrittenTraceOwnThread(benchmark::State& state) {
  withHostOnItsOwnThread(
      state, shortValue, [](ccInfodriver& client) { client.setSlot(1, shortValue.c_str(), false); },
      HostTrace::written);
}
BENCHMARK(setSlotWrittenTraceOwnThread)->Apply(bothRoutes)->UseRealTime();

// Two hosts on threads of their own, sharing the second core: one writes its trace as zelt-host
// does, the other keeps none, each with a client of its own; their setSlots are timed in turn.
void setSlotWrittenTraceBesideQuiet(benchmark::State& state) {
  constexpr int quietDevice = benchDevice + 1;
  host::HostThread tracedHost({benchDevice});
  host::HostThread quietHost({quietDevice});
  quietTrace(tracedHost.host());
  quietTrace(quietHost.host());
  std::FILE* const nullDevice = std::fopen("/dev/null", "w");
  std::size_t written = 0;
  std::optional<host::TraceWriter> writer;
  writer.emplace([nullDevice, &written](const std::string& lines) {
    written += lines.size();
    std::fwrite(lines.data(), 1, lines.size(), nullDevice);
    std::fflush(nullDevice);
  });
  tracedHost.host().trace().streamTo(&*writer);
  BenchClient traced(state);
  BenchClient quiet(state, routeOf(state), quietDevice);
  pthread_t tracedThread{};
  pthread_t quietThread{};
  tracedHost.run([&](host::HostEmulator&) { tracedThread = pthread_self(); });
  quietHost.run([&](host::HostEmulator&) { quietThread = pthread_self(); });
  const PinnedPair pinnedTraced(tracedThread);
  const PinnedPair pinnedQuiet(quietThread);
  timeInterleaved(
      state, [&] { traced->setSlot(1, shortValue.c_str(), false); },
      [&] { quiet->setSlot(1, shortValue.c_str(), false); });
  checkHeld(state, tracedHost.host(), 1, shortValue);
  checkHeld(state, quietHost.host(), 1, shortValue, quietDevice);
  tracedHost.host().trace().streamTo(nullptr);
  writer.reset();
  std::fclose(nullDevice);
  if (written == 0) state.SkipWithError("the traced host wrote no trace");
}
BENCHMARK(setSlotWrittenTraceBesideQuiet)->Apply(bothRoutes)->UseRealTime();

void setSlotLongValueOwnThread(benchmark::State& state) {
  withHostOnItsOwnThread(state, longValue,
                         [](ccInfodriver& client) { client.setSlot(1, longValue.c_str(), true); });
}
BENCHMARK(setSlotLongValueOwnThread)->Apply(bothRoutes)->UseRealTime();

void setSlotOnlyOwnThread(benchmark::State& state) {
  withHostOnItsOwnThread(state, shortValue,
                         [](ccInfodriver& client) { client.setSlotOnly(1, shortValue.c_str()); });
}
BENCHMARK(setSlotOnlyOwnThread)->Apply(bothRoutes)->UseRealTime();

// The string read into keeps its storage from call to call, as an application's would.
void slotOwnThread(benchmark::State& state) {
  std::string value;
  withHostOnItsOwnThread(state, longValue, [&](ccInfodriver& client) {
    client.slot(1, value);
    benchmark::DoNotOptimize(value.data());
  });
  if (value != longValue) state.SkipWithError("the slot read back another value");
}
BENCHMARK(slotOwnThread)->Apply(bothRoutes)->UseRealTime();

// The host already holds the value, so each call only reads it back.
void updateSlotOwnThread(benchmark::State& state) {
  bool updated = true;
  withHostOnItsOwnThread(state, longValue, [&](ccInfodriver& client) {
    client.updateSlot(1, longValue.c_str(), updated);
  });
  if (updated) state.SkipWithError("the value was published again");
}
BENCHMARK(updateSlotOwnThread)->Apply(bothRoutes)->UseRealTime();

}  // namespace
}  // namespace bench
