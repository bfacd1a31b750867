// Sending a client message with the host emulator on a thread of its own, on both routes, against
// the floor of what it must do: two round trips between the same threads, each carrying a
// 512-byte block there and back, through a mailbox whose threads wait as the platform's do. The
// workstation number in the line comes from the environment, or from the settings files, which
// are read on every call so that the number follows edits to them: its floor then also reads the
// two files that the lookup must read (c:\zelt_config.ini for the root, pivo.ini under it), each
// opened, read whole and closed, the least that sees every edit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "answer_check.h"
#include "client_set_slot_client.h"
#include "core_pinning.h"
#include "host_thread.h"
#include "host_thread_beside_floor.h"
#include "mailbox_ping_pong.h"
#include "protocol_trace.h"
#include "stand_in.h"
#include "summary.h"
#include "tail_latency.h"

namespace bench {
namespace {

bool declareFigures() {
  for (const auto& [route, suffix] :
       {std::pair<std::string, std::string>{"copy-data", "/vek:0"}, {"interface", "/vek:1"}}) {
    compareInterleaved(
        "clientMessage, workstation from the environment, " + route + " route, interleaved",
        "clientMessageEnvironmentBesideFloor" + suffix, atMost(1.3));
    compareInterleaved(
        "clientMessage, workstation from the settings files, " + route + " route, interleaved",
        "clientMessageSettingsFilesBesideFloor" + suffix, atMost(2.0));
    compareInterleaved("clientMessage, workstation from the settings files, " + route +
                           " route, against the round trips and reading both files, interleaved",
                       "clientMessageSettingsFilesBesideReads" + suffix);
    compareTimes("clientMessage, workstation from the environment, " + route + " route, run apart",
                 "clientMessageEnvironment" + suffix, "twoBlockRoundTrips");
    compareTimes(
        "clientMessage, workstation from the settings files, " + route + " route, run apart",
        "clientMessageSettingsFiles" + suffix, "twoBlockRoundTrips");
    compareTimes("clientMessage, workstation from the settings files, " + route +
                     " route, against the round trips and reading both files, run apart",
                 "clientMessageSettingsFiles" + suffix, "twoBlockRoundTripsAndTwoFileReads");
    for (const std::string operation : {"clientMessageEnvironment", "clientMessageSettingsFiles"}) {
      showCounter(operation + ", " + route + " route, allocations per call once warmed",
                  operation + suffix, "clientAllocationsPerCall", atMost(0.0));
      showTailLatency(operation + suffix);
    }
  }
  showTailLatency("twoBlockRoundTrips");
  compareInterleaved("clientMessage with the protocol trace on against off, interleaved",
                     "clientMessageTraceOnBesideOff");
  showCounter("the protocol trace, allocations per line once warmed",
              "clientMessageTraceOnBesideOff", "traceAllocationsPerLine", atMost(0.0));
  showTailLatency("twoBlockRoundTripsAndTwoFileReads");
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

constexpr std::size_t blockSize = 512;

// Drive c: in a directory of the benchmark's own, holding c:\zelt_config.ini, which names the
// configuration root c:\zelt, whose pivo.ini gives workstation 7; none of the CC_ variables.
class SettingsFilesConfiguration {
 public:
  SettingsFilesConfiguration() {
    char pattern[] = "/tmp/zelt-bench-XXXXXX";
    directory_ = mkdtemp(pattern);
    std::filesystem::create_directories(directory_ / "zelt");
    std::ofstream(directory_ / "zelt_config.ini") << "[Config]\r\nConfigPath=c:\\zelt\r\n";
    std::ofstream(directory_ / "zelt" / "pivo.ini") << "[Network]\r\nWorkstation=7\r\n";
    previousRoot_ = platform::posix::driveRoot('c');
    platform::posix::setDriveRoot('c', directory_.string());
    for (const char* name : {"CC_ROOT", "CC_SYSTEM", "CC_WORKSTATION"}) {
      platform::setEnvironmentVariable(name, std::nullopt);
    }
  }
  ~SettingsFilesConfiguration() {
    platform::posix::setDriveRoot('c', previousRoot_);
    std::filesystem::remove_all(directory_);
  }
  SettingsFilesConfiguration(const SettingsFilesConfiguration&) = delete;
  SettingsFilesConfiguration& operator=(const SettingsFilesConfiguration&) = delete;

  // The files the lookup reads, as this process opens them.
  std::filesystem::path configFile() const { return directory_ / "zelt_config.ini"; }
  std::filesystem::path workstationFile() const { return directory_ / "zelt" / "pivo.ini"; }

 private:
  std::filesystem::path directory_;
  std::string previousRoot_;
};

void useEnvironmentWorkstation() {
  platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
  platform::setEnvironmentVariable("CC_SYSTEM", std::string("bench"));
  platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
}

// The benchmark fails unless the host received the line with workstation 7 in it.
void checkLineSent(benchmark::State& state, const host::HostEmulator& host) {
  const auto entries = host.trace().entries();
  if (entries.empty() || entries.back().text != "NS 12 7 'hello world' 3 h1 r1") {
    state.SkipWithError("the host did not receive the expected line");
  }
}

// Opens the file, reads it whole and closes it; the bytes read.
std::size_t readWhole(const char* path) {
  char content[4096];
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  std::size_t total = 0;
  for (ssize_t got; (got = ::read(descriptor, content, sizeof content)) > 0;) {
    total += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  return total;
}

void sendClientMessages(benchmark::State& state) {
  host::HostThread hostThread({benchDevice});
  hostThread.host().trace().setCapacity(1);
  BenchClient client(state);
  pthread_t hostThreadId{};
  hostThread.run([&](host::HostEmulator&) { hostThreadId = pthread_self(); });
  const PinnedPair pinned(hostThreadId);
  timeWarmedCalls(state, [&] { client->clientMessage(3, benchDevice, "hello world", "h1", "r1"); });
  checkLineSent(state, hostThread.host());
}

void clientMessageEnvironment(benchmark::State& state) {
  useEnvironmentWorkstation();
  sendClientMessages(state);
}
BENCHMARK(clientMessageEnvironment)->Apply(bothRoutes)->UseRealTime();

void clientMessageSettingsFiles(benchmark::State& state) {
  const SettingsFilesConfiguration configuration;
  sendClientMessages(state);
}
BENCHMARK(clientMessageSettingsFiles)->Apply(bothRoutes)->UseRealTime();

void twoBlockRoundTrips(benchmark::State& state) {
  MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform, blockSize);
  const PinnedPair pinned(pingPong.answerer());
  platform::LParam value = 0;
  timeEachCall(state, [&] { value = pingPong.roundTrips(value, 2); });
  checkAnswers(state, value, 2);
}
BENCHMARK(twoBlockRoundTrips)->UseRealTime();

void twoBlockRoundTripsAndTwoFileReads(benchmark::State& state) {
  const SettingsFilesConfiguration configuration;
  const auto configFile = configuration.configFile().string();
  const auto workstationFile = configuration.workstationFile().string();
  MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform, blockSize);
  const PinnedPair pinned(pingPong.answerer());
  platform::LParam value = 0;
  std::size_t bytes = 0;
  timeEachCall(state, [&] {
    bytes += readWhole(configFile.c_str()) + readWhole(workstationFile.c_str());
    value = pingPong.roundTrips(value, 2);
  });
  checkAnswers(state, value, 2);
  if (bytes == 0) state.SkipWithError("the settings files were not read");
}
BENCHMARK(twoBlockRoundTripsAndTwoFileReads)->UseRealTime();

// The client's messages and the floor's round trips in turn. With `readFiles`, each floor call
// first reads the two files.
void besideFloor(benchmark::State& state, const SettingsFilesConfiguration* readFiles) {
  HostThreadBesideFloor beside(state,
                               [](host::HostEmulator& host) { host.trace().setCapacity(1); });
  const auto configFile = readFiles ? readFiles->configFile().string() : std::string();
  const auto workstationFile = readFiles ? readFiles->workstationFile().string() : std::string();
  std::size_t bytes = 0;
  beside.time(
      state,
      [](ccInfodriver& client) { client.clientMessage(3, benchDevice, "hello world", "h1", "r1"); },
      [&] {
        if (readFiles) bytes += readWhole(configFile.c_str()) + readWhole(workstationFile.c_str());
      });
  checkLineSent(state, beside.host());
  if (readFiles && bytes == 0) state.SkipWithError("the settings files were not read");
}

void clientMessageEnvironmentBesideFloor(benchmark::State& state) {
  useEnvironmentWorkstation();
  besideFloor(state, nullptr);
}
BENCHMARK(clientMessageEnvironmentBesideFloor)->Apply(bothRoutes)->UseRealTime();

void clientMessageSettingsFilesBesideFloor(benchmark::State& state) {
  const SettingsFilesConfiguration configuration;
  besideFloor(state, nullptr);
}
BENCHMARK(clientMessageSettingsFilesBesideFloor)->Apply(bothRoutes)->UseRealTime();

void clientMessageSettingsFilesBesideReads(benchmark::State& state) {
  const SettingsFilesConfiguration configuration;
  besideFloor(state, &configuration);
}
BENCHMARK(clientMessageSettingsFilesBesideReads)->Apply(bothRoutes)->UseRealTime();

// The same client, host and message with the protocol trace on (two lines a call, the line sent
// and the answer received, to a sink that only measures them) and off, in turn. Afterwards the
// lines of further warmed calls are counted against the allocations the calls made.
void clientMessageTraceOnBesideOff(benchmark::State& state) {
  useEnvironmentWorkstation();
  host::HostThread hostThread({benchDevice});
  hostThread.host().trace().setCapacity(1);
  BenchClient client(state, cc::ipcType::wm);
  pthread_t hostThreadId{};
  hostThread.run([&](host::HostEmulator&) { hostThreadId = pthread_self(); });
  const PinnedPair pinned(hostThreadId);
  std::size_t lines = 0;
  std::size_t tracedBytes = 0;
  protocol_trace::setSink([&](const std::string& line) {
    ++lines;
    tracedBytes += line.size();
  });
  const auto send = [&](bool traced) {
    protocol_trace::setEnabled(traced);
    client->clientMessage(3, benchDevice, "hello world", "h1", "r1");
  };
  send(true);
  timeInterleaved(
      state, [&] { send(true); }, [&] { send(false); });
  constexpr int countedCalls = 1000;
  const auto linesBefore = lines;
  const auto allocationsBefore = threadAllocationCount();
  for (int i = 0; i < countedCalls; ++i) send(true);
  const auto allocations = threadAllocationCount() - allocationsBefore;
  protocol_trace::setEnabled(false);
  protocol_trace::setSink(nullptr);
  if (lines == linesBefore || tracedBytes == 0) state.SkipWithError("nothing was traced");
  state.counters["traceAllocationsPerLine"] =
      static_cast<double>(allocations) / static_cast<double>(lines - linesBefore);
  checkLineSent(state, hostThread.host());
}
BENCHMARK(clientMessageTraceOnBesideOff)->UseRealTime();

}  // namespace
}  // namespace bench
