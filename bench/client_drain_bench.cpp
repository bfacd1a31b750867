// Draining N queued slot requests to an empty callback, for growing N, against the floor of any
// such drain: the same records in a std::deque, each with a posted message whose dispatch pops
// one and calls the same callback. Both are filled untimed, the same way (a message sent to a
// window of this thread, whose procedure copies the text and posts one message), so that both
// hold the same bytes; then every posted message is dispatched, the client's first delivering
// everything and its others finding the queue empty. Then the whole way, filling timed too.
#include <benchmark/benchmark.h>

#include <deque>
#include <stdexcept>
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
                 "dequeDrain" + suffix, count == largest ? atMost(2.0) : Goal{});
    compareTimes("queue and drain of " + std::to_string(count) + " posts", "queueAndDrain" + suffix,
                 "dequeQueueAndDrain" + suffix);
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
    state.ResumeTiming();
    if (dispatchAll() != count) state.SkipWithError("a drain was not posted");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(drainQueued)->RangeMultiplier(step)->Range(smallest, largest);

// The floor's window: a slot request sent to it joins the deque, with one posted message that
// pops a record and calls the callback through its interface.
constexpr platform::MessageId popOne = platform::message::user + 100;

struct DequeQueue {
  SilentCallback callback;
  std::deque<ccInfodriverPost> posts;
};

platform::MessageResult PLATFORM_CALLBACK dequeWindowProcedure(platform::WindowHandle window,
                                                               platform::MessageId id,
                                                               platform::WParam wParam,
                                                               platform::LParam lParam) {
  auto* queue = reinterpret_cast<DequeQueue*>(platform::windowWord(window, 0));
  if (!queue) return platform::defaultWindowProcedure(window, id, wParam, lParam);
  if (id == hostlink::IDRV_SLOT_REQUEST) {
    queue->posts.push_back(ccInfodriverPost{POST_SLOT_REQUEST, static_cast<std::int32_t>(wParam),
                                            reinterpret_cast<const char*>(lParam)});
    platform::postMessage(window, popOne, 0, 0);
    return 1;
  }
  if (id == popOne && !queue->posts.empty()) {
    const auto post = std::move(queue->posts.front());
    queue->posts.pop_front();
    IccInfodriverCallback* const callback = &queue->callback;
    benchmark::DoNotOptimize(callback);
    callback->onSlotRequest(12, post.value, post.text);
    return 1;
  }
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

class DequeWindow {
 public:
  DequeWindow() {
    static const bool registered = platform::registerWindowClass(
        "ZeltBenchDequeWindow", dequeWindowProcedure, sizeof(platform::LParam));
    if (!registered) throw std::runtime_error("the deque window class cannot be registered");
    window_ =
        platform::createWindow("ZeltBenchDequeWindow", platform::WindowKind::messageOnly, nullptr);
    platform::setWindowWord(window_, 0, reinterpret_cast<std::intptr_t>(&queue_));
  }
  ~DequeWindow() { platform::destroyWindow(window_); }
  DequeWindow(const DequeWindow&) = delete;
  DequeWindow& operator=(const DequeWindow&) = delete;
  platform::WindowHandle handle() const { return window_; }

 private:
  DequeQueue queue_;
  platform::WindowHandle window_ = nullptr;
};

void dequeQueueAndDrain(benchmark::State& state) {
  DequeWindow window;
  const auto count = state.range(0);
  for (auto _ : state) {
    queue(window.handle(), count);
    if (dispatchAll() != count) state.SkipWithError("a pop was not posted");
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(dequeQueueAndDrain)
    ->RangeMultiplier(step)
    ->Range(smallest, largest)
    ->Complexity(benchmark::oN);

void dequeDrain(benchmark::State& state) {
  DequeWindow window;
  const auto count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    queue(window.handle(), count);
    state.ResumeTiming();
    if (dispatchAll() != count) state.SkipWithError("a pop was not posted");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(dequeDrain)->RangeMultiplier(step)->Range(smallest, largest);

}  // namespace
}  // namespace bench
