// A send to a window of another thread that waits in its message loop, alone and nested, against
// the floors of such a round trip timed in the same run: two threads handing a word over and back
// through a mailbox, waiting as the platform's threads wait (its own waker: the same spin, then a
// futex) or by spinning only, and the same exchange through std::mutex and
// std::condition_variable. Each also shows its latency's 50th, 90th and 99th percentiles.
//
// The two figures with goals come from benchmarks that time the send and its floor in turn, in
// blocks of a thousand calls (interleaved.h), so that both see the machine in the same state.
//
// Besides the wall time, each reports the processor time that both threads together use per
// round trip: a design that spins can win on the clock while it burns two cores. The two threads
// run on cores of their own when two are allowed (see core_pinning.h).
#include <benchmark/benchmark.h>

#include "answer_check.h"
#include "bench_window.h"
#include "condition_variable_ping_pong.h"
#include "core_pinning.h"
#include "interleaved.h"
#include "mailbox_ping_pong.h"
#include "summary.h"
#include "tail_latency.h"
#include "thread_cpu_time.h"

namespace bench {
namespace {

using platform::LParam;

constexpr const char* cpuCounter = "cpuNsPerRoundTrip";

bool declareFigures() {
  compareInterleaved("cross-thread send against spin-then-futex, interleaved",
                     "crossThreadSendBesideFloor",
                     Goal{.atMost = std::nullopt, .atMostWithTwoCores = 1.3});
  compareTimes("cross-thread send against spin-then-futex, run apart", "crossThreadSend",
               "spinThenFutexPingPong");
  compareTimes("cross-thread send against busy waiting", "crossThreadSend", "busyWaitPingPong");
  compareTimes("cross-thread send against condition variables", "crossThreadSend",
               "conditionVariablePingPong", atMost(1.0));
  compareInterleaved("nested send against two spin-then-futex trips, interleaved",
                     "nestedCrossThreadSendBesideFloor",
                     Goal{.atMost = std::nullopt, .atMostWithTwoCores = 1.3});
  compareTimes("nested send against two spin-then-futex trips, run apart", "nestedCrossThreadSend",
               "twoSpinThenFutexPingPongs");
  compareTimes("nested send against two condition-variable trips", "nestedCrossThreadSend",
               "twoConditionVariablePingPongs", atMost(1.0));
  for (const char* name :
       {"crossThreadSend", "spinThenFutexPingPong", "busyWaitPingPong", "conditionVariablePingPong",
        "nestedCrossThreadSend", "twoSpinThenFutexPingPongs", "twoConditionVariablePingPongs"}) {
    showCounter(std::string("both threads' CPU, ") + name, name, cpuCounter);
    showTailLatency(name);
  }
  for (const char* name : {"crossThreadSendBesideFloor", "nestedCrossThreadSendBesideFloor"}) {
    showCounter(std::string("both threads' CPU, ") + name, name, cpuPerCallCounter);
    showCounter(std::string("both threads' CPU, ") + name + "'s floor", name,
                floorCpuPerCallCounter);
    showTailLatency(name);
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

// Times the round trips and the processor time of this thread and of the answering one.
template <typename RoundTrip>
void measureRoundTrips(benchmark::State& state, std::thread& answerer, LParam perTrip,
                       RoundTrip roundTrip) {
  const PinnedPair pinned(answerer);
  const auto answererClock = cpuClockOf(answerer);
  const auto cpuBefore = threadCpuTime() + cpuTimeOf(answererClock);
  LParam value = 0;
  timeEachCall(state, [&] { value = roundTrip(value); });
  const auto cpu = threadCpuTime() + cpuTimeOf(answererClock) - cpuBefore;
  state.counters[cpuCounter] =
      static_cast<double>(cpu.count()) / static_cast<double>(state.iterations());
  checkAnswers(state, value, perTrip);
}

void crossThreadSend(benchmark::State& state) {
  LoopThread receiver;
  measureRoundTrips(state, receiver.thread(), 1, [&](LParam value) {
    return platform::sendMessage(receiver.window(), benchMessage::echo, 0, value);
  });
}
BENCHMARK(crossThreadSend)->UseRealTime();

// The receiver sends back to a window of the waiting sender before it answers, as an exchange
// of copy-data messages does: two round trips, the inner one served by a thread blocked in a send.
void nestedCrossThreadSend(benchmark::State& state) {
  OwnedWindow self;
  LoopThread receiver;
  measureRoundTrips(state, receiver.thread(), 2, [&](LParam value) {
    return platform::sendMessage(receiver.window(), benchMessage::bounce, self.asWParam(), value);
  });
}
BENCHMARK(nestedCrossThreadSend)->UseRealTime();

// The send and its floor of `trips` mailbox round trips, in turn; the receiver and the answerer
// share the second core, where each sleeps while the other side's block runs.
void besideFloor(benchmark::State& state, platform::WindowHandle window, platform::MessageId id,
                 platform::WParam wParam, std::thread& receiver, int trips) {
  MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform);
  const PinnedPair pinnedReceiver(receiver);
  const PinnedPair pinnedAnswerer(pingPong.answerer());
  LParam sent = 0;
  LParam floored = 0;
  const auto calls = timeInterleaved(
      state, [&] { sent = platform::sendMessage(window, id, wParam, sent); },
      [&] { floored = pingPong.roundTrips(floored, trips); }, BlockShape{},
      HelperClocks{cpuClockOf(receiver), cpuClockOf(pingPong.answerer())});
  checkAnswers(state, sent, trips, calls);
  checkAnswers(state, floored, trips, calls);
}

void crossThreadSendBesideFloor(benchmark::State& state) {
  LoopThread receiver;
  besideFloor(state, receiver.window(), benchMessage::echo, 0, receiver.thread(), 1);
}
BENCHMARK(crossThreadSendBesideFloor)->UseRealTime();

void nestedCrossThreadSendBesideFloor(benchmark::State& state) {
  OwnedWindow self;
  LoopThread receiver;
  besideFloor(state, receiver.window(), benchMessage::bounce, self.asWParam(), receiver.thread(),
              2);
}
BENCHMARK(nestedCrossThreadSendBesideFloor)->UseRealTime();

void mailboxPingPongs(benchmark::State& state, MailboxPingPong::Waiting waiting, int trips) {
  MailboxPingPong pingPong(waiting);
  measureRoundTrips(state, pingPong.answerer(), trips,
                    [&](LParam value) { return pingPong.roundTrips(value, trips); });
}

void spinThenFutexPingPong(benchmark::State& state) {
  mailboxPingPongs(state, MailboxPingPong::Waiting::likeThePlatform, 1);
}
BENCHMARK(spinThenFutexPingPong)->UseRealTime();

void twoSpinThenFutexPingPongs(benchmark::State& state) {
  mailboxPingPongs(state, MailboxPingPong::Waiting::likeThePlatform, 2);
}
BENCHMARK(twoSpinThenFutexPingPongs)->UseRealTime();

void busyWaitPingPong(benchmark::State& state) {
  mailboxPingPongs(state, MailboxPingPong::Waiting::busy, 1);
}
BENCHMARK(busyWaitPingPong)->UseRealTime();

template <typename PingPong>
void pingPongs(benchmark::State& state, PingPong& pingPong, int trips) {
  measureRoundTrips(state, pingPong.answerer(), trips, [&](LParam value) {
    for (int i = 0; i < trips; ++i) value = pingPong.roundTrip(value);
    return value;
  });
}

void conditionVariablePingPong(benchmark::State& state) {
  ConditionVariablePingPong pingPong;
  pingPongs(state, pingPong, 1);
}
BENCHMARK(conditionVariablePingPong)->UseRealTime();

void twoConditionVariablePingPongs(benchmark::State& state) {
  ConditionVariablePingPong pingPong;
  pingPongs(state, pingPong, 2);
}
BENCHMARK(twoConditionVariablePingPongs)->UseRealTime();

}  // namespace
}  // namespace bench
