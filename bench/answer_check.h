// Every benchmark call carries a value that each answer raises by a known amount, so a send
// that went unanswered, or was answered twice, shows in the total at the end.
#pragma once

#include <benchmark/benchmark.h>

#include "platform.h"

namespace bench {

inline void checkAnswers(benchmark::State& state, platform::LParam total,
                         platform::LParam perIteration) {
  if (total != static_cast<platform::LParam>(state.iterations()) * perIteration) {
    state.SkipWithError("an answer went missing");
  }
}

}  // namespace bench
