// Publishing a slot with the host emulator on the client's own thread, where every send is a
// direct call of the receiving procedure, against one such send of the platform.
#include <benchmark/benchmark.h>

#include <string>

#include "answer_check.h"
#include "bench_window.h"
#include "client_set_slot_client.h"
#include "summary.h"

namespace bench {
namespace {

const std::string value = "on air";

[[maybe_unused]] const bool figures =
    compareTimes("setSlot, host on the same thread, copy-data route", "setSlotSameThread/vek:0",
                 "oneSameThreadSend") &&
    compareTimes("setSlot, host on the same thread, interface route", "setSlotSameThread/vek:1",
                 "oneSameThreadSend") &&
    showCounter("setSlot, host on the same thread, copy-data route, allocations per call",
                "setSlotSameThread/vek:0", "clientAllocationsPerCall") &&
    showCounter("setSlot, host on the same thread, interface route, allocations per call",
                "setSlotSameThread/vek:1", "clientAllocationsPerCall");

void oneSameThreadSend(benchmark::State& state) {
  OwnedWindow window;
  platform::LParam answers = 0;
  for (auto _ : state) {
    answers = platform::sendMessage(window.handle(), benchMessage::echo, 0, answers);
  }
  checkAnswers(state, answers, 1);
}
BENCHMARK(oneSameThreadSend);

// The host's allocations are the client thread's here: they count in its figure.
void setSlotSameThread(benchmark::State& state) {
  host::HostEmulator host({benchDevice});
  quietTrace(host);
  BenchClient client(state);
  timeWarmedCalls(state, [&] { client->setSlot(1, value.c_str(), false); });
  checkHeld(state, host, 1, value);
}
BENCHMARK(setSlotSameThread)->Apply(bothRoutes);

}  // namespace
}  // namespace bench
