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
  double roundNs = 0;              // of the round being timed
  int roundCalls = 0;
};

// Part of a round: the calls are timed one by one, and the round's mean is their sum, so that
// a round may be taken in blocks, in turn with other figures' blocks. The calls here last
// hundreds of microseconds, which two clock reads each do not move.
template <typename Call>
void timeBlock(Figures& figures, int calls, Call call) {
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < calls; ++i) {
    const auto start = Clock::now();
    call();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    figures.calls.push_back(ns);
    figures.roundNs += ns;
  }
  figures.roundCalls += calls;
}

inline void endRound(Figures& figures) {
  figures.roundMeans.push_back(figures.roundCalls ? figures.roundNs / figures.roundCalls : 0);
  figures.roundNs = 0;
  figures.roundCalls = 0;
}

template <typename Call>
void timeRound(Figures& figures, int calls, Call call) {
  timeBlock(figures, calls, call);
  endRound(figures);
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

// The median over the rounds of each round's ratio: the rounds of the two were taken side by
// side, and a round of one compares only with its own round of the other. A goal of 0 is none:
// the ratio is shown for what it tells.
inline void printRatio(const char* label, const Figures& measured, const Figures& floor,
                       double goal) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < measured.roundMeans.size() && round < floor.roundMeans.size();
       ++round) {
    if (floor.roundMeans[round] > 0) {
      ratios.push_back(measured.roundMeans[round] / floor.roundMeans[round]);
    }
  }
  const double ratio = percentile(ratios, 50);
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
