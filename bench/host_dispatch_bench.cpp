// What the host emulator spends on each message as it grows: publishing a slot with the host on
// the client's own thread, where the host's work is a large part of the call, with 64 drivers
// registered against one, and with a million slots held against one. The message comes from the
// driver that registered last, whose device is the highest. Ratios near 1 say that the cost of a
// message does not grow with how many drivers or slots the host has.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client_set_slot_client.h"
#include "summary.h"

namespace bench {
namespace {

constexpr int mostDrivers = 64;
constexpr int mostSlots = 1000000;
const std::string value = "on air";

bool declareFigures() {
  for (const auto& [route, vek] :
       {std::pair<std::string, std::string>{"copy-data", "0"}, {"interface", "1"}}) {
    compareTimes("host per message, 64 drivers against 1, " + route + " route",
                 "publishAmongDrivers/vek:" + vek + "/drivers:64",
                 "publishAmongDrivers/vek:" + vek + "/drivers:1", atMost(1.1));
    compareTimes("host per message, 1000000 slots held against 1, " + route + " route",
                 "publishAmongSlots/vek:" + vek + "/slots:1000000",
                 "publishAmongSlots/vek:" + vek + "/slots:1", atMost(1.1));
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

std::set<int> devicesUpTo(int count) {
  std::set<int> devices;
  for (int device = 1; device <= count; ++device) devices.insert(device);
  return devices;
}

cc::ipcType route(const benchmark::State& state) {
  return state.range(0) == 0 ? cc::ipcType::wm : cc::ipcType::vek;
}

void publishAmongDrivers(benchmark::State& state) {
  const auto drivers = static_cast<int>(state.range(1));
  host::HostEmulator host(devicesUpTo(mostDrivers));
  quietTrace(host);
  SilentCallback callback;
  std::vector<std::unique_ptr<ccInfodriver>> clients;
  const auto previous = platform::setDebugOutputSink([](const std::string&) {});
  for (int device = 1; device <= drivers; ++device) {
    clients.push_back(std::make_unique<ccInfodriver>(&callback, "ccInfodriver"));
    if (clients.back()->connect(device, route(state), 0)) state.SkipWithError("no host");
  }
  platform::setDebugOutputSink(previous);
  auto& last = *clients.back();
  for (auto _ : state) last.setSlot(1, value.c_str(), false);
  // Through the interface library the sender is the library's window, which registered
  // nothing: the host takes the device of its own window that the message came to.
  const int published = drivers;
  if (host.slots().value(published, 1) != value) state.SkipWithError("the wrong device was set");
}
BENCHMARK(publishAmongDrivers)
    ->ArgNames({"vek", "drivers"})
    ->ArgsProduct({{0, 1}, {1, mostDrivers}});

void publishAmongSlots(benchmark::State& state) {
  const auto slots = static_cast<int>(state.range(1));
  host::HostEmulator host({benchDevice}, host::Answers{.maxIndexes = mostSlots});
  quietTrace(host);
  for (int index = 1; index <= slots; ++index) host.slots().set(benchDevice, index, value);
  BenchClient client(state);
  for (auto _ : state) client->setSlot(slots, value.c_str(), false);
  checkHeld(state, host, slots, value);
}
BENCHMARK(publishAmongSlots)->ArgNames({"vek", "slots"})->ArgsProduct({{0, 1}, {1, mostSlots}});

}  // namespace
}  // namespace bench
