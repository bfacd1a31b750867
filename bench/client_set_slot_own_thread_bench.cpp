// Publishing and reading slots with the host emulator on a thread of its own, as a real host
// runs, against the platform's own nested cross-thread send: one request, and one answer sent
// back to the waiting thread before the request returns, which is the least either route does.
// Also what each operation allocates on the client's thread once warmed.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "answer_check.h"
#include "bench_window.h"
#include "client_set_slot_client.h"
#include "host_thread.h"
#include "summary.h"

namespace bench {
namespace {

const std::string shortValue = "on air";
const std::string longValue(64, 'v');

bool declareFigures() {
  for (const auto& [route, suffix] :
       {std::pair<std::string, std::string>{"copy-data", "/vek:0"}, {"interface", "/vek:1"}}) {
    compareTimes("setSlot, host on its own thread, " + route + " route",
                 "setSlotOwnThread" + suffix, "nestedCrossThreadSend", atMost(1.3));
    for (const std::string operation : {"setSlotOwnThread", "setSlotLongValueOwnThread",
                                        "setSlotOnlyOwnThread", "slotOwnThread"}) {
      showCounter(operation + ", " + route + " route, allocations per call once warmed",
                  operation + suffix, "clientAllocationsPerCall", atMost(0.0));
    }
    compareTimes("setSlot with the host keeping its latest trace entries, " + route + " route",
                 "setSlotKeptTraceOwnThread" + suffix, "setSlotOwnThread" + suffix);
    showCounter("updateSlotOwnThread (value unchanged), " + route +
                    " route, allocations per call once warmed",
                "updateSlotOwnThread" + suffix, "clientAllocationsPerCall");
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

void nestedCrossThreadSend(benchmark::State& state) {
  OwnedWindow self;
  LoopThread receiver;
  platform::LParam value = 0;
  for (auto _ : state) {
    value = platform::sendMessage(receiver.window(), benchMessage::bounce, self.asWParam(), value);
  }
  checkAnswers(state, value, 2);
}
BENCHMARK(nestedCrossThreadSend)->UseRealTime();

// Times the call against a host on its own thread whose slot 1 holds `held` to start with, and
// checks that it still does at the end. The host's trace keeps nothing unless asked to keep its
// default ring of the latest entries.
template <typename Call>
void withHostOnItsOwnThread(benchmark::State& state, const std::string& held, Call call,
                            bool keepTrace = false) {
  host::HostThread hostThread({benchDevice});
  if (!keepTrace) quietTrace(hostThread.host());
  hostThread.host().slots().set(benchDevice, 1, held);
  BenchClient client(state);
  timeWarmedCalls(state, [&] { call(*client); });
  checkHeld(state, hostThread.host(), 1, held);
}

void setSlotOwnThread(benchmark::State& state) {
  withHostOnItsOwnThread(state, shortValue, [](ccInfodriver& client) {
    client.setSlot(1, shortValue.c_str(), false);
  });
}
BENCHMARK(setSlotOwnThread)->Apply(bothRoutes)->UseRealTime();

void setSlotKeptTraceOwnThread(benchmark::State& state) {
  withHostOnItsOwnThread(
      state, shortValue, [](ccInfodriver& client) { client.setSlot(1, shortValue.c_str(), false); },
      true);
}
BENCHMARK(setSlotKeptTraceOwnThread)->Apply(bothRoutes)->UseRealTime();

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
