// What the Windows benchmark programs share, where Google Benchmark is not at hand: rounds of
// timed calls, each call timed on its own too, and the figures printed from them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench::win32 {

struct Figures {
  std::vector<double> roundMeans;  // ns per call
  std::vector<double> calls;       // ns, every call
};

template <typename Call>
void timeRound(Figures& figures, int calls, Call call) {
  using Clock = std::chrono::steady_clock;
  const auto roundStart = Clock::now();
  for (int i = 0; i < calls; ++i) {
    const auto start = Clock::now();
    call();
    figures.calls.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  figures.roundMeans.push_back(
      std::chrono::duration<double, std::nano>(Clock::now() - roundStart).count() / calls);
}

inline double percentile(std::vector<double> values, std::size_t percent) {
  if (values.empty()) return 0;
  const auto at = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) * percent / 100);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// The median over the rounds of the mean per call, and the percentiles of single calls.
inline void print(const char* label, const Figures& figures) {
  std::printf("%s: mean %.0f ns, p50 %.0f, p90 %.0f, p99 %.0f\n", label,
              percentile(figures.roundMeans, 50), percentile(figures.calls, 50),
              percentile(figures.calls, 90), percentile(figures.calls, 99));
}

// A goal of 0 is none: the ratio is shown for what it tells.
inline void printRatio(const char* label, const Figures& measured, const Figures& floor,
                       double goal) {
  const double ratio = percentile(measured.roundMeans, 50) / percentile(floor.roundMeans, 50);
  if (goal > 0) {
    std::printf("%s: ratio = %.3g  (goal <= %.2g: %s)\n", label, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
  } else {
    std::printf("%s: ratio = %.3g\n", label, ratio);
  }
}

inline int numberAfter(int argc, char** argv, const char* option, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

}  // namespace bench::win32
