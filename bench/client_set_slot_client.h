// A client for the slot benchmarks, connected to device 12 of an emulated host in one of the two
// styles that carry texts; the benchmark's argument picks the style.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "allocation_counter.h"
#include "ccInfodriver.h"
#include "host_emulator.h"
#include "silent_client.h"
#include "tail_latency.h"

namespace bench {

inline constexpr int benchDevice = 12;

inline cc::ipcType routeOf(const benchmark::State& state) {
  return state.range(0) == 0 ? cc::ipcType::wm : cc::ipcType::vek;
}

// Arguments 0 (copy-data) and 1 (interface library), named as such in the results.
inline void bothRoutes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("vek")->Arg(0)->Arg(1);
}

class BenchClient {
 public:
  explicit BenchClient(benchmark::State& state) : BenchClient(state, routeOf(state)) {}
  BenchClient(benchmark::State& state, cc::ipcType route, int device = benchDevice)
      : client_(device, route) {
    if (!client_.connected()) state.SkipWithError("the client found no host");
  }
  ccInfodriver& operator*() { return *client_; }
  ccInfodriver* operator->() { return &*client_; }

 private:
  SilentClient client_;
};

// The benchmark fails unless the host holds the value.
inline void checkHeld(benchmark::State& state, const host::HostEmulator& host, int index,
                      const std::string& value, int device = benchDevice) {
  if (host.slots().value(device, index) != value) {
    state.SkipWithError("the host does not hold the published value");
  }
}

// A host whose trace keeps nothing and streams to no one, as one whose console is not watched:
// what is timed is the publishing, not the record of it.
inline void quietTrace(host::HostEmulator& host) { host.trace().setCapacity(0); }

// Runs the call once untimed, so that everything it needs has grown to size, then times each
// call (tail_latency.h) and counts the heap allocations the calling thread makes per call from
// then on.
template <typename Call>
void timeWarmedCalls(benchmark::State& state, Call call) {
  call();
  TailLatency tail(state);
  const auto before = threadAllocationCount();
  for (auto _ : state) tail.time(call);
  state.counters["clientAllocationsPerCall"] =
      static_cast<double>(threadAllocationCount() - before) /
      static_cast<double>(state.iterations());
  tail.report(state);
}

}  // namespace bench
