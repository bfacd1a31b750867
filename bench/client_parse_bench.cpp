// Parsing the example client-message line, which tokenizes it and checks its seven tokens,
// against the tokenizer alone on the same line.
#include <benchmark/benchmark.h>

#include <string>

#include "ccInfodriver.h"
#include "decodeZELTString.h"
#include "summary.h"

namespace bench {
namespace {

const std::string line = "NS 12 7 'hello world' 3 h1 r1";

[[maybe_unused]] const bool figures =
    compareTimes("parsing the example line against tokenizing it", "parseClientMessage",
                 "tokenizeOnly", atMost(2.0));

void parseClientMessage(benchmark::State& state) {
  platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
  platform::setEnvironmentVariable("CC_SYSTEM", std::string("bench"));
  platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
  ccInfodriver client(nullptr, "ccInfodriver");
  // No host answers; the client keeps the device all the same.
  client.connect(12, cc::ipcType::none, 0);
  // Into the same fields each time, as the client's drain parses every line it delivers.
  ccInfodriver::ClientMessageLine fields;
  if (!client.parseClientMessage(line.c_str(), fields)) state.SkipWithError("the line was refused");
  for (auto _ : state) benchmark::DoNotOptimize(client.parseClientMessage(line.c_str(), fields));
}
BENCHMARK(parseClientMessage);

void tokenizeOnly(benchmark::State& state) {
  for (auto _ : state) {
    const decodeZELTString decoded(line.c_str(), '\'');
    benchmark::DoNotOptimize(decoded.tokenCount);
  }
}
BENCHMARK(tokenizeOnly);

}  // namespace
}  // namespace bench
