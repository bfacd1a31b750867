// Posting N messages to a window of the calling thread and dispatching them all, for growing N,
// with the heap allocations made once the posted queue has grown to N.
//
// The floor it is compared with is the least any such loop does: store each message in a
// std::vector reserved beforehand, then call the window procedure for each in order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench_window.h"
#include "summary.h"

namespace bench {
namespace {

using platform::LParam;
using platform::Message;
using platform::WindowHandle;

constexpr std::int64_t smallest = 1000;
constexpr std::int64_t largest = 1000000;
constexpr int step = 10;

bool declareFigures() {
  for (auto count = smallest; count <= largest; count *= step) {
    const auto suffix = "/" + std::to_string(count);
    compareTimes("post and dispatch of " + std::to_string(count) + " messages",
                 "postAndDispatch" + suffix, "vectorFloor" + suffix);
  }
  const auto largestRun = "postAndDispatch/" + std::to_string(largest);
  return showCounter("post and dispatch, once warmed", largestRun, "allocationsPerMessage",
                     atMost(0.0)) &&
         showCounter("vector floor, once warmed", "vectorFloor/" + std::to_string(largest),
                     "allocationsPerMessage");
}

[[maybe_unused]] const bool figures = declareFigures();

std::int64_t postAndDispatchAll(WindowHandle window, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    platform::postMessage(window, benchMessage::echo, 0, static_cast<LParam>(i));
  }
  std::int64_t dispatched = 0;
  Message message;
  while (platform::peekMessage(message, true)) {
    benchmark::DoNotOptimize(platform::dispatchMessage(message));
    ++dispatched;
  }
  return dispatched;
}

std::int64_t storeAndCallAll(std::vector<Message>& stored, WindowHandle window,
                             std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    stored.push_back(Message{window, benchMessage::echo, 0, static_cast<LParam>(i)});
  }
  for (const auto& message : stored) {
    benchmark::DoNotOptimize(
        benchWindowProcedure(message.window, message.id, message.wParam, message.lParam));
  }
  const auto called = static_cast<std::int64_t>(stored.size());
  stored.clear();
  return called;
}

// Runs one untimed round first, which grows whatever the loop needs to its final size; every
// allocation after that is one the steady state makes.
template <typename Round>
void measureRounds(benchmark::State& state, Round round) {
  const auto count = state.range(0);
  round(count);
  const auto allocationsBefore = allocationCount();
  for (auto _ : state) {
    if (round(count) != count) state.SkipWithError("a message was not dispatched");
  }
  const auto messages = static_cast<double>(state.iterations()) * static_cast<double>(count);
  state.counters["allocationsPerMessage"] =
      static_cast<double>(allocationCount() - allocationsBefore) / messages;
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}

void postAndDispatch(benchmark::State& state) {
  OwnedWindow window;
  measureRounds(state,
                [&](std::int64_t count) { return postAndDispatchAll(window.handle(), count); });
}
BENCHMARK(postAndDispatch)
    ->RangeMultiplier(step)
    ->Range(smallest, largest)
    ->Complexity(benchmark::oN);

void vectorFloor(benchmark::State& state) {
  OwnedWindow window;
  std::vector<Message> stored;
  stored.reserve(static_cast<std::size_t>(state.range(0)));
  measureRounds(
      state, [&](std::int64_t count) { return storeAndCallAll(stored, window.handle(), count); });
}
BENCHMARK(vectorFloor)->RangeMultiplier(step)->Range(smallest, largest)->Complexity(benchmark::oN);

}  // namespace
}  // namespace bench
