// A send to a window of the calling thread, which the platform turns into a direct call of the
// window procedure, against calling that procedure through a std::function.
#include <benchmark/benchmark.h>

#include <functional>

#include "answer_check.h"
#include "bench_window.h"
#include "summary.h"

namespace bench {
namespace {

using platform::LParam;

[[maybe_unused]] const bool figures =
    compareTimes("same-thread send", "sameThreadSend", "stdFunctionCall", atMost(2.0));

void sameThreadSend(benchmark::State& state) {
  OwnedWindow window;
  LParam value = 0;
  for (auto _ : state) value = platform::sendMessage(window.handle(), benchMessage::echo, 0, value);
  checkAnswers(state, value, 1);
}
BENCHMARK(sameThreadSend);

void stdFunctionCall(benchmark::State& state) {
  OwnedWindow window;
  std::function<platform::MessageResult(platform::WindowHandle, platform::MessageId,
                                        platform::WParam, LParam)>
      procedure = benchWindowProcedure;
  // The compiler may no longer see what the function holds, so the call stays indirect.
  benchmark::DoNotOptimize(procedure);
  LParam value = 0;
  for (auto _ : state) value = procedure(window.handle(), benchMessage::echo, 0, value);
  checkAnswers(state, value, 1);
}
BENCHMARK(stdFunctionCall);

}  // namespace
}  // namespace bench
