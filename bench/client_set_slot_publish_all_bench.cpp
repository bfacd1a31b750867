// Publishing every slot of a 4,096-slot device, against publishing as many values over the first
// 256 slots sixteen times: the same number of values, so a ratio near 1 says that the cost of a
// publish does not grow with the number of slots the host holds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client_set_slot_client.h"
#include "host_thread.h"
#include "summary.h"

namespace bench {
namespace {

constexpr int deviceSlots = 4096;
constexpr int fewSlots = 256;

[[maybe_unused]] const bool figures =
    compareTimes("4,096 distinct slots against 16 rounds of 256, copy-data route",
                 "publishSlots/vek:0/slots:4096", "publishSlots/vek:0/slots:256", atMost(1.3)) &&
    compareTimes("4,096 distinct slots against 16 rounds of 256, interface route",
                 "publishSlots/vek:1/slots:4096", "publishSlots/vek:1/slots:256", atMost(1.3));

// One iteration publishes 4,096 values, over `slots` distinct slots.
void publishSlots(benchmark::State& state) {
  const auto slots = static_cast<int>(state.range(1));
  host::HostThread hostThread({benchDevice}, host::Answers{.maxIndexes = deviceSlots});
  quietTrace(hostThread.host());
  BenchClient client(state);
  std::vector<std::string> values;
  for (int index = 1; index <= deviceSlots; ++index)
    values.push_back("value " + std::to_string(index));
  const auto publishAll = [&] {
    for (int n = 0; n < deviceSlots; ++n) {
      const int index = n % slots + 1;
      client->setSlot(index, values[static_cast<std::size_t>(index - 1)].c_str(), false);
    }
  };
  publishAll();
  for (auto _ : state) publishAll();
  state.SetItemsProcessed(state.iterations() * deviceSlots);
  if (hostThread.host().slots().count(benchDevice) != static_cast<std::size_t>(slots)) {
    state.SkipWithError("the host does not hold every slot");
  }
}
BENCHMARK(publishSlots)
    ->ArgNames({"vek", "slots"})
    ->ArgsProduct({{0, 1}, {fewSlots, deviceSlots}})
    ->UseRealTime();

}  // namespace
}  // namespace bench
