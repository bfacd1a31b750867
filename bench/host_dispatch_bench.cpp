// What the host emulator spends on each message as it grows: publishing a slot with the host on
// the client's own thread, where the host's work is a large part of the call, with 64 drivers
// registered against one, and with a million slots held against one. The message comes from the
// driver that registered last, whose device is the highest. Ratios near 1 say that the cost of a
// message does not grow with how many drivers or slots the host has. The goals take the two in
// turn; the two run apart are shown too.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client_set_slot_client.h"
#include "interleaved.h"
#include "summary.h"

namespace bench {
namespace {

constexpr int mostDrivers = 64;
constexpr int mostSlots = 1000000;
const std::string value = "on air";

bool declareFigures() {
  for (const auto& [route, vek] :
       {std::pair<std::string, std::string>{"copy-data", "0"}, {"interface", "1"}}) {
    compareInterleaved("host per message, 64 drivers against 1, " + route + " route, interleaved",
                       "publishAmongDriversBesideOne/vek:" + vek, atMost(1.1));
    compareInterleaved(
        "host per message, 1000000 slots held against 1, " + route + " route, interleaved",
        "publishAmongSlotsBesideOne/vek:" + vek, atMost(1.1));
    compareTimes("host per message, 64 drivers against 1, " + route + " route, run apart",
                 "publishAmongDrivers/vek:" + vek + "/drivers:64",
                 "publishAmongDrivers/vek:" + vek + "/drivers:1");
    compareTimes("host per message, 1000000 slots held against 1, " + route + " route, run apart",
                 "publishAmongSlots/vek:" + vek + "/slots:1000000",
                 "publishAmongSlots/vek:" + vek + "/slots:1");
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

cc::ipcType route(const benchmark::State& state) {
  return state.range(0) == 0 ? cc::ipcType::wm : cc::ipcType::vek;
}

// A host serving the devices from `first` to `first + mostDrivers - 1`, with the first `drivers`
// of them registered; the driver that registered last publishes.
class HostAmongDrivers {
 public:
  HostAmongDrivers(benchmark::State& state, int first, int drivers)
      : host_(devicesFrom(first, mostDrivers)) {
    quietTrace(host_);
    const auto previous = platform::setDebugOutputSink([](const std::string&) {});
    for (int device = first; device < first + drivers; ++device) {
      clients_.push_back(std::make_unique<ccInfodriver>(&callback_, "ccInfodriver"));
      if (clients_.back()->connect(device, route(state), 0)) state.SkipWithError("no host");
    }
    platform::setDebugOutputSink(previous);
    published_ = first + drivers - 1;
  }
  void publish() { clients_.back()->setSlot(1, value.c_str(), false); }
  // Through the interface library the sender is the library's window, which registered
  // nothing: the host takes the device of its own window that the message came to.
  void check(benchmark::State& state) {
    if (host_.slots().value(published_, 1) != value) {
      state.SkipWithError("the wrong device was set");
    }
  }

 private:
  static std::set<int> devicesFrom(int first, int count) {
    std::set<int> devices;
    for (int device = first; device < first + count; ++device) devices.insert(device);
    return devices;
  }

  host::HostEmulator host_;
  SilentCallback callback_;
  std::vector<std::unique_ptr<ccInfodriver>> clients_;
  int published_ = 0;
};

// The two in turn, in pairs of blocks that see the same machine states: two hosts of their own
// devices, the one grown and the one of a single driver or slot.
template <typename Host>
void publishInTurn(benchmark::State& state, Host& many, Host& one) {
  timeInterleaved(
      state, [&] { many.publish(); }, [&] { one.publish(); }, BlockShape{.untimedCalls = 0});
  many.check(state);
  one.check(state);
}

void publishAmongDrivers(benchmark::State& state) {
  HostAmongDrivers host(state, 1, static_cast<int>(state.range(1)));
  for (auto _ : state) host.publish();
  host.check(state);
}
BENCHMARK(publishAmongDrivers)
    ->ArgNames({"vek", "drivers"})
    ->ArgsProduct({{0, 1}, {1, mostDrivers}});

void publishAmongDriversBesideOne(benchmark::State& state) {
  HostAmongDrivers many(state, 1, mostDrivers);
  HostAmongDrivers one(state, mostDrivers + 1, 1);
  publishInTurn(state, many, one);
}
BENCHMARK(publishAmongDriversBesideOne)->ArgNames({"vek"})->Arg(0)->Arg(1);

// A host of its own device holding `slots` slots, the last of which its driver publishes.
class HostAmongSlots {
 public:
  HostAmongSlots(benchmark::State& state, int device, int slots)
      : host_({device}, host::Answers{.maxIndexes = mostSlots}),
        device_(device),
        slots_(slots),
        client_(state, route(state), device) {
    quietTrace(host_);
    for (int index = 1; index <= slots; ++index) host_.slots().set(device, index, value);
  }
  void publish() { client_->setSlot(slots_, value.c_str(), false); }
  void check(benchmark::State& state) { checkHeld(state, host_, slots_, value, device_); }

 private:
  host::HostEmulator host_;
  int device_;
  int slots_;
  BenchClient client_;
};

void publishAmongSlots(benchmark::State& state) {
  HostAmongSlots host(state, benchDevice, static_cast<int>(state.range(1)));
  for (auto _ : state) host.publish();
  host.check(state);
}
BENCHMARK(publishAmongSlots)->ArgNames({"vek", "slots"})->ArgsProduct({{0, 1}, {1, mostSlots}});

void publishAmongSlotsBesideOne(benchmark::State& state) {
  HostAmongSlots many(state, benchDevice, mostSlots);
  HostAmongSlots one(state, benchDevice + 1, 1);
  publishInTurn(state, many, one);
}
BENCHMARK(publishAmongSlotsBesideOne)->ArgNames({"vek"})->Arg(0)->Arg(1);

}  // namespace
}  // namespace bench
