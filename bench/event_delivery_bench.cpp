// Event delivery across threads: the host emulator, on the benchmark's thread, sends a slot
// request to a public ZeltInfodriver whose thread waits in its message dispatch, and waits until
// that thread's handler has run; once alone, and in a burst of 100,000 requests. The floor has
// the same shape: the same round trips between two threads for each request (two on the
// copy-data route, the request and the answer sent back to the waiting host; three through the
// interface library, which fetches the text with a nested exchange), each carrying a 512-byte
// block there and back, then one hand-over back to the waiting thread, as the handler's, all
// through a mailbox whose threads wait as the platform's do (its own waker). The figures with
// goals time the delivery and its floor in turn (interleaved.h): a thousand single requests, or
// one burst, then as many of the floor's.
//
// Also what the driver's thread allocates per event once warmed, counted from one handler call
// to the next.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "ZeltInfodriver.h"
#include "allocation_counter.h"
#include "answer_check.h"
#include "bench_window.h"
#include "core_pinning.h"
#include "host_emulator.h"
#include "host_messages.h"
#include "interleaved.h"
#include "mailbox_ping_pong.h"
#include "summary.h"
#include "tail_latency.h"
#include "waker.h"

namespace bench {
namespace {

using ZeltInfodriverLibrary::eIpcType;
using ZeltInfodriverLibrary::ZeltInfodriver;

constexpr int device = 12;
constexpr std::size_t blockSize = 512;
constexpr int burst = 100000;
constexpr const char* value = "on air";
// The longest value a slot holds, whose conversion cannot live in a string's own few characters.
const std::string longValue(255, 'v');
constexpr const char* allocationsCounter = "clientAllocationsPerEvent";

// Copy-data (argument 0) and interface library (1): how many round trips a request takes.
int tripsPerRequest(const benchmark::State& state) { return state.range(0) == 0 ? 2 : 3; }

bool declareFigures() {
  for (const auto& [route, suffix] :
       {std::pair<std::string, std::string>{"copy-data", "/vek:0"}, {"interface", "/vek:1"}}) {
    compareInterleaved("slot request delivered to its handler, " + route + " route, interleaved",
                       "deliverBesideFloor" + suffix, atMost(1.5));
    compareInterleaved(
        "burst of 100000 slot requests, per request, " + route + " route, interleaved",
        "deliverBurstBesideFloor" + suffix, atMost(1.5));
    compareTimes("slot request delivered to its handler, " + route + " route, run apart",
                 "deliverSlotRequest" + suffix, "deliveryFloor" + suffix);
    compareTimes("burst of 100000 slot requests, per request, " + route + " route, run apart",
                 "deliverBurst" + suffix, "burstFloor" + suffix);
    showTailLatency("deliverBesideFloor" + suffix);
    showCounter("slot request, " + route + " route, allocations per event once warmed",
                "deliverSlotRequest" + suffix, allocationsCounter, atMost(0.0));
    showCounter(
        "slot request of 255 characters, " + route + " route, allocations per event once warmed",
        "deliverLongSlotRequest" + suffix, allocationsCounter, atMost(0.0));
    showTailLatency("deliverSlotRequest" + suffix);
    showTailLatency("deliveryFloor" + suffix);
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

void bothRoutes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("vek")->Arg(0)->Arg(1);
}

// A public driver on a thread of its own, connected to the host, dispatching until it goes. The
// host's thread pumps its messages while the driver connects and disconnects, until a post to
// a window of its own says that the driver has done so.
class DriverThread {
 public:
  DriverThread(host::HostEmulator& host, eIpcType ipc, platform::posix::Waker& hostWaker)
      : hostWaker_(hostWaker) {
    std::promise<platform::WindowHandle> wake;
    auto woken = wake.get_future();
    thread_ = std::thread([&, ipc] { run(ipc, wake); });
    platform::pumpMessagesUntil([&] { return connected_.load(); }, std::chrono::seconds(10));
    wakeWindow_ = woken.get();
    if (const auto registration = host.registration(device)) {
      clientWindow_ = registration->clientWindow;
    }
  }
  ~DriverThread() {
    stopping_ = true;
    platform::postMessage(wakeWindow_, benchMessage::echo, 0, 0);
    platform::pumpMessagesUntil([&] { return finished_.load(); }, std::chrono::seconds(10));
    thread_.join();
  }
  DriverThread(const DriverThread&) = delete;
  DriverThread& operator=(const DriverThread&) = delete;

  platform::WindowHandle clientWindow() const { return clientWindow_; }
  std::thread& thread() { return thread_; }
  bool connected() const { return clientWindow_ != nullptr; }
  std::int64_t delivered() const { return delivered_.load(std::memory_order_acquire); }
  // How many allocations the driver's thread had made when its handler last ran.
  std::uint64_t allocationsAtLastEvent() const { return allocationsAtLastEvent_.load(); }

 private:
  void run(eIpcType ipc, std::promise<platform::WindowHandle>& wake) {
    {
      OwnedWindow wakeWindow;
      ZeltInfodriver driver;
      driver.add_SlotRequestEvent({[this](std::uint32_t, std::uint32_t, const std::u16string&) {
        allocationsAtLastEvent_.store(threadAllocationCount(), std::memory_order_relaxed);
        delivered_.fetch_add(1, std::memory_order_release);
        hostWaker_.notify();
      }});
      const auto previous = platform::setDebugOutputSink([](const std::string&) {});
      driver.connect(device, ipc);
      platform::setDebugOutputSink(previous);
      wake.set_value(wakeWindow.handle());
      connected_ = true;
      platform::postMessage(hostSide_.handle(), benchMessage::echo, 0, 0);
      ZeltInfodriver::dispatchMessagesUntil([&] { return stopping_.load(); },
                                            std::chrono::hours(1));
      driver.Dispose();
    }
    finished_ = true;
    platform::postMessage(hostSide_.handle(), benchMessage::echo, 0, 0);
  }

  platform::posix::Waker& hostWaker_;
  const OwnedWindow hostSide_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::int64_t> delivered_{0};
  std::atomic<std::uint64_t> allocationsAtLastEvent_{0};
  platform::WindowHandle wakeWindow_ = nullptr;
  platform::WindowHandle clientWindow_ = nullptr;
  std::thread thread_;
};

class Delivery {
 public:
  explicit Delivery(benchmark::State& state, std::string text = value)
      : text_(std::move(text)),
        host_({device}),
        driver_(host_, state.range(0) == 0 ? eIpcType::wm : eIpcType::vek, waker_),
        copyData_(state.range(0) == 0) {
    host_.trace().setCapacity(0);
    if (!driver_.connected()) state.SkipWithError("the driver found no host");
  }
  DriverThread& driver() { return driver_; }

  // Sends `count` requests, then waits until the handler has run for each of them.
  void deliver(int count) {
    const auto expected = driver_.delivered() + count;
    for (int i = 0; i < count; ++i) send();
    waker_.wait([&] { return driver_.delivered() == expected; });
  }

 private:
  void send() {
    if (copyData_) {
      host_.sendByCopyData(driver_.clientWindow(), hostlink::IDRV_SLOT_REQUEST, 1, text_);
    } else {
      host_.sendThroughInterface(driver_.clientWindow(), hostlink::IDRV_SLOT_REQUEST, 1, text_);
    }
  }

  const std::string text_;
  platform::posix::Waker waker_;
  host::HostEmulator host_;
  DriverThread driver_;
  const bool copyData_;
};

// Warmed by two events: the queue's slot and the drain trade a text's storage, so only after the
// second has each grown to the text.
void deliverEach(benchmark::State& state, Delivery& delivery) {
  const PinnedPair pinned(delivery.driver().thread());
  delivery.deliver(2);
  TailLatency tail(state);
  const auto before = delivery.driver().allocationsAtLastEvent();
  for (auto _ : state) tail.time([&] { delivery.deliver(1); });
  state.counters[allocationsCounter] =
      static_cast<double>(delivery.driver().allocationsAtLastEvent() - before) /
      static_cast<double>(state.iterations());
  tail.report(state);
}

void deliverSlotRequest(benchmark::State& state) {
  Delivery delivery(state);
  deliverEach(state, delivery);
}
BENCHMARK(deliverSlotRequest)->Apply(bothRoutes)->UseRealTime();

void deliverLongSlotRequest(benchmark::State& state) {
  Delivery delivery(state, longValue);
  deliverEach(state, delivery);
}
BENCHMARK(deliverLongSlotRequest)->Apply(bothRoutes)->UseRealTime();

void deliverBurst(benchmark::State& state) {
  Delivery delivery(state);
  const PinnedPair pinned(delivery.driver().thread());
  for (auto _ : state) delivery.deliver(burst);
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(deliverBurst)->Apply(bothRoutes)->UseRealTime()->Unit(benchmark::kMillisecond);

void deliveryFloor(benchmark::State& state) {
  MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform, blockSize);
  const PinnedPair pinned(pingPong.answerer());
  const int trips = tripsPerRequest(state);
  platform::LParam total = 0;
  timeEachCall(state, [&] { total = pingPong.roundTripsThenEvent(total, trips); });
  checkAnswers(state, total, trips);
}
BENCHMARK(deliveryFloor)->Apply(bothRoutes)->UseRealTime();

void burstFloor(benchmark::State& state) {
  MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform, blockSize);
  const PinnedPair pinned(pingPong.answerer());
  const int trips = tripsPerRequest(state) * burst;
  platform::LParam total = 0;
  for (auto _ : state) total = pingPong.roundTripsThenEvent(total, trips);
  checkAnswers(state, total, trips);
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(burstFloor)->Apply(bothRoutes)->UseRealTime()->Unit(benchmark::kMillisecond);

// The delivery and its floor in turn, `requests` at a time; the driver's thread and the floor's
// answerer share the second core.
void deliverBesideFloor(benchmark::State& state, int requests, BlockShape shape) {
  Delivery delivery(state);
  MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform, blockSize);
  const PinnedPair pinnedDriver(delivery.driver().thread());
  const PinnedPair pinnedAnswerer(pingPong.answerer());
  delivery.deliver(2);
  const int trips = tripsPerRequest(state) * requests;
  platform::LParam total = 0;
  const auto calls = timeInterleaved(
      state, [&] { delivery.deliver(requests); },
      [&] { total = pingPong.roundTripsThenEvent(total, trips); }, shape);
  checkAnswers(state, total, trips, calls);
}

void deliverBesideFloor(benchmark::State& state) { deliverBesideFloor(state, 1, BlockShape{}); }
BENCHMARK(deliverBesideFloor)->Apply(bothRoutes)->UseRealTime();

void deliverBurstBesideFloor(benchmark::State& state) {
  deliverBesideFloor(state, burst, BlockShape{.timedCalls = 1, .untimedCalls = 0});
}
BENCHMARK(deliverBurstBesideFloor)->Apply(bothRoutes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
