// Publishing and reading a slot through the public class, with the host emulator on the same
// thread, where the conversion is the largest part of the difference: the cost of the text
// conversion for values of 1, 64 and 255 characters, and of the protocol trace, off and on,
// against the client's own setSlot and slot; and what each allocates once warmed.
#include <benchmark/benchmark.h>

#include <string>

#include "ZeltInfodriver.h"
#include "client_set_slot_client.h"
#include "interleaved.h"
#include "summary.h"

namespace bench {
namespace {

using ZeltInfodriverLibrary::ZeltInfodriver;

const std::string value = "on air";
const std::u16string wideValue = u"on air";

constexpr int valueLengths[] = {1, 64, 255};

bool declareFigures() {
  compareTimes("public setSlot, trace off", "publicSetSlot/trace:0", "clientSetSlot/vek:1");
  compareTimes("public setSlot, trace on into a sink", "publicSetSlot/trace:1",
               "clientSetSlot/vek:1");
  compareTimes("the trace on against off", "publicSetSlot/trace:1", "publicSetSlot/trace:0");
  for (const int length : valueLengths) {
    const auto suffix = "/length:" + std::to_string(length);
    const auto characters = std::to_string(length) + " characters";
    compareInterleaved("public setSlot against the client's, " + characters + ", interleaved",
                       "publicSetSlotBesideClient" + suffix, atMost(1.15));
    compareInterleaved("public slot against the client's, " + characters + ", interleaved",
                       "publicSlotBesideClient" + suffix, atMost(1.15));
    compareTimes("public setSlot against the client's, " + characters + ", run apart",
                 "publicSetSlotOfLength" + suffix, "clientSetSlotOfLength" + suffix);
    compareTimes("public slot against the client's, " + characters + ", run apart",
                 "publicSlotOfLength" + suffix, "clientSlotOfLength" + suffix);
    for (const char* operation : {"publicSetSlotOfLength", "publicSlotOfLength"}) {
      showCounter(std::string(operation) + ", " + characters + ", allocations per call",
                  operation + suffix, "clientAllocationsPerCall", atMost(0.0));
    }
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

std::string valueOf(const benchmark::State& state) {
  return std::string(static_cast<std::size_t>(state.range(0)), 'v');
}

std::u16string wideOf(const std::string& value) {
  return std::u16string(value.begin(), value.end());
}

void lengths(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("length");
  for (const int length : valueLengths) benchmark->Arg(length);
}

// A driver of the public class connected through the interface library, as by default.
class PublicDriver {
 public:
  explicit PublicDriver(benchmark::State& state, int device = benchDevice) {
    const auto previous = platform::setDebugOutputSink([](const std::string&) {});
    if (driver_.connect(device)) state.SkipWithError("the driver found no host");
    platform::setDebugOutputSink(previous);
  }
  ZeltInfodriver* operator->() { return &driver_; }

 private:
  ZeltInfodriver driver_;
};

void clientSetSlotOfLength(benchmark::State& state) {
  host::HostEmulator host({benchDevice});
  quietTrace(host);
  // Through the interface library, as the public class connects by default.
  BenchClient client(state, cc::ipcType::vek);
  const auto value = valueOf(state);
  timeWarmedCalls(state, [&] { client->setSlot(1, value.c_str(), false); });
  checkHeld(state, host, 1, value);
}
BENCHMARK(clientSetSlotOfLength)->Apply(lengths);

void publicSetSlotOfLength(benchmark::State& state) {
  host::HostEmulator host({benchDevice});
  quietTrace(host);
  PublicDriver driver(state);
  const auto value = valueOf(state);
  const auto wide = wideOf(value);
  timeWarmedCalls(state, [&] { driver->setSlot(1, wide); });
  checkHeld(state, host, 1, value);
}
BENCHMARK(publicSetSlotOfLength)->Apply(lengths);

void clientSlotOfLength(benchmark::State& state) {
  host::HostEmulator host({benchDevice});
  quietTrace(host);
  const auto value = valueOf(state);
  host.slots().set(benchDevice, 1, value);
  BenchClient client(state, cc::ipcType::vek);
  std::string read;
  timeWarmedCalls(state, [&] { client->slot(1, read); });
  if (read != value) state.SkipWithError("the slot read back another value");
}
BENCHMARK(clientSlotOfLength)->Apply(lengths);

// The string read into keeps its storage from call to call, as an application's would.
void publicSlotOfLength(benchmark::State& state) {
  host::HostEmulator host({benchDevice});
  quietTrace(host);
  const auto value = valueOf(state);
  host.slots().set(benchDevice, 1, value);
  PublicDriver driver(state);
  std::u16string read;
  timeWarmedCalls(state, [&] { driver->slot(1, read); });
  if (read != wideOf(value)) state.SkipWithError("the slot read back another value");
}
BENCHMARK(publicSlotOfLength)->Apply(lengths);

// The public driver and the client, each on a device of its own of one host, in turn.
constexpr int publicDevice = benchDevice + 1;

void publicSetSlotBesideClient(benchmark::State& state) {
  host::HostEmulator host({benchDevice, publicDevice});
  quietTrace(host);
  BenchClient client(state, cc::ipcType::vek);
  PublicDriver driver(state, publicDevice);
  const auto value = valueOf(state);
  const auto wide = wideOf(value);
  timeInterleaved(
      state, [&] { driver->setSlot(1, wide); }, [&] { client->setSlot(1, value.c_str(), false); });
  checkHeld(state, host, 1, value);
  checkHeld(state, host, 1, value, publicDevice);
}
BENCHMARK(publicSetSlotBesideClient)->Apply(lengths);

void publicSlotBesideClient(benchmark::State& state) {
  host::HostEmulator host({benchDevice, publicDevice});
  quietTrace(host);
  const auto value = valueOf(state);
  host.slots().set(benchDevice, 1, value);
  host.slots().set(publicDevice, 1, value);
  BenchClient client(state, cc::ipcType::vek);
  PublicDriver driver(state, publicDevice);
  std::string read;
  std::u16string wideRead;
  timeInterleaved(
      state, [&] { driver->slot(1, wideRead); }, [&] { client->slot(1, read); });
  if (read != value || wideRead != wideOf(value)) {
    state.SkipWithError("a slot read back another value");
  }
}
BENCHMARK(publicSlotBesideClient)->Apply(lengths);

void clientSetSlot(benchmark::State& state) {
  host::HostEmulator host({benchDevice});
  quietTrace(host);
  BenchClient client(state);
  timeWarmedCalls(state, [&] { client->setSlot(1, value.c_str(), false); });
  checkHeld(state, host, 1, value);
}
BENCHMARK(clientSetSlot)->ArgName("vek")->Arg(1);

void publicSetSlot(benchmark::State& state) {
  host::HostEmulator host({benchDevice});
  quietTrace(host);
  const auto previous = platform::setDebugOutputSink([](const std::string&) {});
  ZeltInfodriver driver;
  if (driver.connect(benchDevice)) state.SkipWithError("the driver found no host");
  platform::setDebugOutputSink(previous);
  std::size_t traced = 0;
  ZeltInfodriver::setProtocolTraceSink([&](const std::string& line) { traced += line.size(); });
  ZeltInfodriver::setProtocolTrace(state.range(0) == 1);
  timeWarmedCalls(state, [&] { driver.setSlot(1, wideValue); });
  ZeltInfodriver::setProtocolTrace(false);
  ZeltInfodriver::setProtocolTraceSink(nullptr);
  if ((traced > 0) != (state.range(0) == 1)) state.SkipWithError("the trace did not follow");
  checkHeld(state, host, 1, value);
}
BENCHMARK(publicSetSlot)->ArgName("trace")->Arg(0)->Arg(1);

}  // namespace
}  // namespace bench
