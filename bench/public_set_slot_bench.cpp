// Publishing a slot through the public class, with the host emulator on the same thread: the
// cost of the text conversion and of the protocol trace, off and on, against the client's own
// setSlot.
#include <benchmark/benchmark.h>

#include <string>

#include "ZeltInfodriver.h"
#include "client_set_slot_client.h"
#include "summary.h"

namespace bench {
namespace {

using ZeltInfodriverLibrary::ZeltInfodriver;

const std::string value = "on air";
const std::u16string wideValue = u"on air";

[[maybe_unused]] const bool figures =
    compareTimes("public setSlot, trace off", "publicSetSlot/trace:0", "clientSetSlot/vek:1") &&
    compareTimes("public setSlot, trace on into a sink", "publicSetSlot/trace:1",
                 "clientSetSlot/vek:1") &&
    compareTimes("the trace on against off", "publicSetSlot/trace:1", "publicSetSlot/trace:0");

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
