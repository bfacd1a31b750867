// Draining N queued slot requests to an empty callback, for growing N, against popping the same
// records from a std::deque and calling the same callback directly; both queues are filled
// untimed. Then the whole way: the window procedure queues each request (copying its text and
// posting a drain message), and the thread dispatches the posted drain messages, the first
// delivering everything and the others finding the queue empty; its baseline pushes the records
// through the deque, pops each and calls the callback.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "ccInfodriver.h"
#include "host_emulator.h"
#include "host_messages.h"
#include "silent_client.h"
#include "summary.h"

namespace bench {
namespace {

constexpr std::int64_t smallest = 10000;
constexpr std::int64_t largest = 1000000;
constexpr int step = 10;
constexpr const char* value = "on air";

bool declareFigures() {
  for (auto count = smallest; count <= largest; count *= step) {
    const auto suffix = "/" + std::to_string(count);
    compareTimes("drain of " + std::to_string(count) + " queued posts", "drainQueued" + suffix,
                 "dequePopAndCall" + suffix, count == largest ? atMost(2.0) : Goal{});
    // The whole way, with the window procedure and one posted drain message per post.
    compareTimes("queue and drain of " + std::to_string(count) + " posts", "queueAndDrain" + suffix,
                 "dequeAndDirectCall" + suffix);
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

// A client connected to a host on this thread; the host knows its window from the registration.
struct Client {
  host::HostEmulator host{{12}};
  SilentClient client{12, cc::ipcType::wm};
  platform::WindowHandle window = nullptr;

  Client() {
    if (const auto registration = host.registration(12)) window = registration->clientWindow;
  }
};

void queue(platform::WindowHandle window, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    platform::sendMessage(window, hostlink::IDRV_SLOT_REQUEST, static_cast<platform::WParam>(i),
                          reinterpret_cast<platform::LParam>(value));
  }
}

std::int64_t dispatchAll() {
  std::int64_t dispatched = 0;
  platform::Message message;
  while (platform::peekMessage(message, true)) {
    platform::dispatchMessage(message);
    ++dispatched;
  }
  return dispatched;
}

void queueAndDrain(benchmark::State& state) {
  Client client;
  const auto count = state.range(0);
  for (auto _ : state) {
    queue(client.window, count);
    if (dispatchAll() != count) state.SkipWithError("a drain was not posted");
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(queueAndDrain)
    ->RangeMultiplier(step)
    ->Range(smallest, largest)
    ->Complexity(benchmark::oN);

void drainQueued(benchmark::State& state) {
  Client client;
  const auto count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    queue(client.window, count);
    platform::Message first;
    platform::peekMessage(first, true);
    state.ResumeTiming();
    platform::dispatchMessage(first);
    state.PauseTiming();
    dispatchAll();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(drainQueued)->RangeMultiplier(step)->Range(smallest, largest);

// The same records, through a deque, to the same callback called through its interface.
void push(std::deque<ccInfodriverPost>& posts, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    posts.push_back(ccInfodriverPost{POST_SLOT_REQUEST, static_cast<std::int32_t>(i), value});
  }
}

void popAndCall(std::deque<ccInfodriverPost>& posts, IccInfodriverCallback* callback) {
  benchmark::DoNotOptimize(callback);
  while (!posts.empty()) {
    const auto post = std::move(posts.front());
    posts.pop_front();
    callback->onSlotRequest(12, post.value, post.text);
  }
}

void dequeAndDirectCall(benchmark::State& state) {
  SilentCallback callback;
  std::deque<ccInfodriverPost> posts;
  const auto count = state.range(0);
  for (auto _ : state) {
    push(posts, count);
    popAndCall(posts, &callback);
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(dequeAndDirectCall)
    ->RangeMultiplier(step)
    ->Range(smallest, largest)
    ->Complexity(benchmark::oN);

void dequePopAndCall(benchmark::State& state) {
  SilentCallback callback;
  std::deque<ccInfodriverPost> posts;
  const auto count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    push(posts, count);
    state.ResumeTiming();
    popAndCall(posts, &callback);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(dequePopAndCall)->RangeMultiplier(step)->Range(smallest, largest);

}  // namespace
}  // namespace bench
