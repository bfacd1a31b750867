// Parsing the example client-message line, which tokenizes it and checks its seven tokens,
// against the tokenizer alone on the same line: run apart, and timed in turn in blocks, which
// see the same machine states in the same proportions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ccInfodriver.h"
#include "decodeZELTString.h"
#include "interleaved.h"
#include "summary.h"

namespace bench {
namespace {

const std::string line = "NS 12 7 'hello world' 3 h1 r1";

bool declareFigures() {
  compareTimes("parsing the example line against tokenizing it, run apart", "parseClientMessage",
               "tokenizeOnly", atMost(2.0));
  compareInterleaved("parsing the example line against tokenizing it, interleaved",
                     "parseBesideTokenizing", atMost(2.0));
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

// A client of device 12 on workstation 7, to which the example line is addressed.
class ParsingClient {
 public:
  explicit ParsingClient(benchmark::State& state) {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("bench"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    client_.emplace(nullptr, "ccInfodriver");
    // No host answers; the client keeps the device all the same.
    client_->connect(12, cc::ipcType::none, 0);
    if (!parse()) state.SkipWithError("the line was refused");
  }
  // Into the same fields each time, as the client's drain parses every line it delivers.
  bool parse() { return client_->parseClientMessage(line.c_str(), fields_); }

 private:
  std::optional<ccInfodriver> client_;
  ccInfodriver::ClientMessageLine fields_;
};

std::int32_t tokenize() {
  const decodeZELTString decoded(line.c_str(), '\'');
  return decoded.tokenCount;
}

void parseClientMessage(benchmark::State& state) {
  ParsingClient client(state);
  for (auto _ : state) benchmark::DoNotOptimize(client.parse());
}
BENCHMARK(parseClientMessage);

void tokenizeOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tokenize());
}
BENCHMARK(tokenizeOnly);

// No other thread takes part: no call of a block needs to wake one.
void parseBesideTokenizing(benchmark::State& state) {
  ParsingClient client(state);
  timeInterleaved(
      state, [&] { benchmark::DoNotOptimize(client.parse()); },
      [] { benchmark::DoNotOptimize(tokenize()); }, BlockShape{.untimedCalls = 0});
}
BENCHMARK(parseBesideTokenizing);

}  // namespace
}  // namespace bench
