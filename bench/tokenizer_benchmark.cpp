// Tokenizing a client-message line against the least that any tokenizer of it must do, since its
// tokens point into a copy of their own: measure the text, allocate the copy and copy the text.
// Both run on the 7-token line of a typical message and on a 500-byte line whose long quoted
// message makes finding the tokens, not the allocation, the larger part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "decodeZELTString.h"
#include "interleaved.h"
#include "summary.h"

namespace bench {
namespace {

constexpr char quote = '\'';

const std::string shortLine = "NS 1 2 'hello world' 3 h r";

std::string longLine() {
  const std::string head = "NS 1 2 '";
  const std::string tail = "' 3 h r";
  std::string message;
  while (head.size() + message.size() + tail.size() < 500) message += "text ";
  message.resize(500 - head.size() - tail.size());
  return head + message + tail;
}

bool declareFigures() {
  for (const char* line : {"shortLine", "longLine"}) {
    const std::string name = line;
    compareTimes("tokenizing the " + name + " against allocating and copying it, run apart",
                 "tokenize/" + name, "copyFloor/" + name, atMost(2.0));
    compareInterleaved("tokenizing the " + name + " against allocating and copying it, interleaved",
                       "tokenizeBesideCopy/" + name, atMost(2.0));
    showCounter("tokenizing the " + name, "tokenize/" + name, "allocationsPerText", atMost(1.0));
    showCounter("allocating and copying the " + name, "copyFloor/" + name, "allocationsPerText");
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

std::int32_t tokenizeText(const char* text) {
  const decodeZELTString decoded(text, quote);
  return decoded.tokenCount;
}

char copyText(const char* text) {
  const auto length = std::strlen(text);
  const auto copy = std::make_unique_for_overwrite<char[]>(length + 1);
  std::memcpy(copy.get(), text, length + 1);
  benchmark::DoNotOptimize(copy.get());
  return copy[length / 2];
}

template <typename Work>
void measure(benchmark::State& state, const std::string& line, Work work) {
  const auto allocationsBefore = allocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(work(line.c_str(), line.size()));
  state.counters["allocationsPerText"] =
      static_cast<double>(allocationCount() - allocationsBefore) /
      static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void tokenize(benchmark::State& state, const std::string& line) {
  measure(state, line, [](const char* text, std::size_t) { return tokenizeText(text); });
}
BENCHMARK_CAPTURE(tokenize, shortLine, shortLine);
BENCHMARK_CAPTURE(tokenize, longLine, longLine());

void copyFloor(benchmark::State& state, const std::string& line) {
  measure(state, line, [](const char* text, std::size_t) { return copyText(text); });
}
BENCHMARK_CAPTURE(copyFloor, shortLine, shortLine);
BENCHMARK_CAPTURE(copyFloor, longLine, longLine());

// The two in turn, in blocks that see the same machine states in the same proportions; no other
// thread takes part, so no call of a block has one to wake.
void tokenizeBesideCopy(benchmark::State& state, const std::string& line) {
  timeInterleaved(
      state, [&] { benchmark::DoNotOptimize(tokenizeText(line.c_str())); },
      [&] { benchmark::DoNotOptimize(copyText(line.c_str())); }, BlockShape{.untimedCalls = 0});
}
BENCHMARK_CAPTURE(tokenizeBesideCopy, shortLine, shortLine);
BENCHMARK_CAPTURE(tokenizeBesideCopy, longLine, longLine());

}  // namespace
}  // namespace bench
