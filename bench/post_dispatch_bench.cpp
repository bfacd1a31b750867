// Posting N messages to a window of the calling thread and dispatching them all, for every N from
// 1,000 to 1,000,000, against the floor of any such loop timed in the same run: push each
// message onto a std::deque, then pop each and call the window procedure directly. The deque is
// the floor at every size: small bursts stay in the cache, the largest do not.
//
// The goal's figure takes the two in turn (postAndDispatchBesideFloor); the two run apart are
// shown too. Also reported: the heap allocations per message once the loop has run once, and the
// heap that the largest burst leaves held by a thread once it has been dispatched.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include "allocation_counter.h"
#include "bench_window.h"
#include "interleaved.h"
#include "summary.h"

namespace bench {
namespace {

using platform::LParam;
using platform::Message;
using platform::WindowHandle;

constexpr std::int64_t smallest = 1000;
constexpr std::int64_t largest = 1000000;
constexpr int step = 10;
constexpr double mebibyte = 1024.0 * 1024.0;

bool declareFigures() {
  for (auto count = smallest; count <= largest; count *= step) {
    const auto suffix = "/" + std::to_string(count);
    const auto figure = "post and dispatch of " + std::to_string(count) + " messages";
    compareTimes(figure + ", run apart", "postAndDispatch" + suffix, "dequeFloor" + suffix);
    compareInterleaved(figure + ", interleaved", "postAndDispatchBesideFloor" + suffix,
                       atMost(2.0));
  }
  const auto smallestRun = "postAndDispatch/" + std::to_string(smallest);
  const auto largestRun = "postAndDispatch/" + std::to_string(largest);
  showCounter("post and dispatch of 1000, once warmed", smallestRun, "allocationsPerMessage",
              atMost(0.0));
  showCounter("post and dispatch of 1000000", largestRun, "allocationsPerMessage");
  showCounter("deque floor of 1000000", "dequeFloor/" + std::to_string(largest),
              "allocationsPerMessage");
  return showCounter("heap held by a thread after 1000000 posts, dispatched", "heapHeldAfterBurst",
                     "heldMiB", atMost(1.0));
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

std::int64_t pushPopAndCallAll(std::deque<Message>& queue, WindowHandle window,
                               std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    queue.push_back(Message{window, benchMessage::echo, 0, static_cast<LParam>(i)});
  }
  std::int64_t called = 0;
  while (!queue.empty()) {
    const auto message = queue.front();
    queue.pop_front();
    benchmark::DoNotOptimize(
        benchWindowProcedure(message.window, message.id, message.wParam, message.lParam));
    ++called;
  }
  return called;
}

// Runs one untimed round first, which grows whatever the loop needs; every allocation after
// that is one the steady state makes.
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
}

void postAndDispatch(benchmark::State& state) {
  OwnedWindow window;
  measureRounds(state,
                [&](std::int64_t count) { return postAndDispatchAll(window.handle(), count); });
}
BENCHMARK(postAndDispatch)->RangeMultiplier(step)->Range(smallest, largest);

void dequeFloor(benchmark::State& state) {
  OwnedWindow window;
  std::deque<Message> queue;
  measureRounds(
      state, [&](std::int64_t count) { return pushPopAndCallAll(queue, window.handle(), count); });
}
BENCHMARK(dequeFloor)->RangeMultiplier(step)->Range(smallest, largest);

// The two in turn, in pairs of blocks of whole bursts that see the same machine states: a burst
// that leaves the cache takes its time from the memory that the machine's other programs share.
// A block lasts about a millisecond, or one burst where a burst lasts longer.
void postAndDispatchBesideFloor(benchmark::State& state) {
  const auto count = state.range(0);
  OwnedWindow window;
  std::deque<Message> queue;
  auto subject = [&] {
    if (postAndDispatchAll(window.handle(), count) != count)
      state.SkipWithError("a message was not dispatched");
  };
  auto floor = [&] { benchmark::DoNotOptimize(pushPopAndCallAll(queue, window.handle(), count)); };
  subject();
  floor();
  constexpr std::int64_t messagesPerBlock = 100000;
  timeInterleaved(state, subject, floor,
                  BlockShape{.timedCalls = std::max<std::int64_t>(1, messagesPerBlock / count),
                             .untimedCalls = 0});
}
BENCHMARK(postAndDispatchBesideFloor)->RangeMultiplier(step)->Range(smallest, largest);

// A thread that has not used messaging yet makes a window, posts the largest burst to it and
// dispatches it all; what the heap then holds beyond what it held before is the thread's.
void heapHeldAfterBurst(benchmark::State& state) {
  std::int64_t held = 0;
  for (auto _ : state) {
    std::thread([&] {
      const auto before = heapBytesHeld();
      OwnedWindow window;
      if (postAndDispatchAll(window.handle(), largest) != largest) {
        state.SkipWithError("a message was not dispatched");
      }
      held = heapBytesHeld() - before;
    }).join();
  }
  state.counters["heldMiB"] = static_cast<double>(held) / mebibyte;
}
BENCHMARK(heapHeldAfterBurst)->Iterations(3);

}  // namespace
}  // namespace bench
