// Every benchmark call carries a value that each answer raises by a known amount, so a send
// that went unanswered, or was answered twice, shows in the total at the end.
#pragma once

#include <benchmark/benchmark.h>

#include "platform.h"

namespace bench {

inline void checkAnswers(benchmark::State& state, platform::LParam total, platform::LParam perCall,
                         platform::LParam calls) {
  if (total != calls * perCall) state.SkipWithError("an answer went missing");
}

inline void checkAnswers(benchmark::State& state, platform::LParam total,
                         platform::LParam perIteration) {
  checkAnswers(state, total, perIteration, static_cast<platform::LParam>(state.iterations()));
}

}  // namespace bench
