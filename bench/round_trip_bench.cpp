// A send to a window of another thread that waits in its message loop, alone and nested, each
// against the same number of raw condition-variable round trips.
#include <benchmark/benchmark.h>

#include "answer_check.h"
#include "bench_window.h"
#include "condition_variable_ping_pong.h"
#include "summary.h"

namespace bench {
namespace {

using platform::LParam;

constexpr Goal roundTripGoal{.atMost = 1.0, .atMostWithTwoCores = 0.5};

[[maybe_unused]] const bool figures =
    compareTimes("cross-thread send round trip", "crossThreadSend", "conditionVariablePingPong",
                 roundTripGoal) &&
    compareTimes("send answered after a nested send back", "nestedCrossThreadSend",
                 "twoConditionVariablePingPongs", roundTripGoal);

void crossThreadSend(benchmark::State& state) {
  LoopThread receiver;
  LParam value = 0;
  for (auto _ : state)
    value = platform::sendMessage(receiver.window(), benchMessage::echo, 0, value);
  checkAnswers(state, value, 1);
}
BENCHMARK(crossThreadSend)->UseRealTime();

void conditionVariablePingPong(benchmark::State& state) {
  ConditionVariablePingPong pingPong;
  LParam value = 0;
  for (auto _ : state) value = pingPong.roundTrip(value);
  checkAnswers(state, value, 1);
}
BENCHMARK(conditionVariablePingPong)->UseRealTime();

// The receiver sends back to a window of the waiting sender before it answers, as an exchange
// of copy-data messages does: two round trips, the inner one served by a thread blocked in a send.
void nestedCrossThreadSend(benchmark::State& state) {
  OwnedWindow self;
  LoopThread receiver;
  LParam value = 0;
  for (auto _ : state) {
    value = platform::sendMessage(receiver.window(), benchMessage::bounce, self.asWParam(), value);
  }
  checkAnswers(state, value, 2);
}
BENCHMARK(nestedCrossThreadSend)->UseRealTime();

void twoConditionVariablePingPongs(benchmark::State& state) {
  ConditionVariablePingPong pingPong;
  LParam value = 0;
  for (auto _ : state) value = pingPong.roundTrip(pingPong.roundTrip(value));
  checkAnswers(state, value, 2);
}
BENCHMARK(twoConditionVariablePingPongs)->UseRealTime();

}  // namespace
}  // namespace bench
