// Tokenizing a client-message line against the least that any tokenizer of it must do: copy the
// line into memory of its own and find each blank and quote character in it once, with the C
// library's vectorised search. Both run on the 7-token line of a typical message and on a
// 500-byte line whose long quoted message makes the scan, not the allocation, the larger part.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "decodeZELTString.h"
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
    compareTimes("tokenizing the " + name + " against copy and scan", "tokenize/" + name,
                 "copyAndScanFloor/" + name, atMost(2.0));
    showCounter("tokenizing the " + name, "tokenize/" + name, "allocationsPerText", atMost(1.0));
    showCounter("copy and scan of the " + name, "copyAndScanFloor/" + name, "allocationsPerText");
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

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
  measure(state, line, [](const char* text, std::size_t) {
    const decodeZELTString decoded(text, quote);
    return decoded.tokenCount;
  });
}
BENCHMARK_CAPTURE(tokenize, shortLine, shortLine);
BENCHMARK_CAPTURE(tokenize, longLine, longLine());

void copyAndScanFloor(benchmark::State& state, const std::string& line) {
  measure(state, line, [](const char* text, std::size_t length) {
    const auto copy = std::make_unique_for_overwrite<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    constexpr char stops[] = {' ', quote, '\0'};
    int found = 0;
    for (const char* at = copy.get(); *(at += std::strcspn(at, stops)) != '\0'; ++at) ++found;
    return found;
  });
}
BENCHMARK_CAPTURE(copyAndScanFloor, shortLine, shortLine);
BENCHMARK_CAPTURE(copyAndScanFloor, longLine, longLine());

}  // namespace
}  // namespace bench
