// Publishing and reading a slot through the public class on Windows, where the system's own
// calls convert the texts, against the client's own setSlot and slot: texts of 1, 64 and 255
// characters, the host emulator on the same thread, so that what differs is the public class's
// work. Rounds of the two alternate, and each ratio is the median of the rounds' own.
//
//   zelt_bench_win32_public_set_slot [--rounds N] [--calls N]
//
// The exit status says whether every call reached the host, never whether a goal was met.
#include <chrono>
#include <cstdio>
#include <string>

#include "ZeltInfodriver.h"
#include "host_emulator.h"
#include "platform.h"
#include "round_timing.h"
#include "silent_client.h"

namespace {

using namespace bench::win32;

constexpr int clientDevice = 12;
constexpr int publicDevice = 13;

// A driver of the public class connected through the interface library, as by default.
class PublicDriver {
 public:
  PublicDriver() {
    const auto previous = platform::setDebugOutputSink([](const std::string&) {});
    connected_ = !driver_.connect(publicDevice);
    platform::setDebugOutputSink(previous);
  }
  bool connected() const { return connected_; }
  ZeltInfodriverLibrary::ZeltInfodriver* operator->() { return &driver_; }

 private:
  ZeltInfodriverLibrary::ZeltInfodriver driver_;
  bool connected_ = false;
};

struct Pair {
  Figures subject;
  Figures floor;
};

// A round timed as a whole: a call lasts a few microseconds here, of which two clock reads
// would be a fair part, the same on both sides, pulling every ratio towards 1.
template <typename Call>
void timeWholeRound(Figures& figures, int calls, Call call) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) call();
  const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
  figures.roundMeans.push_back(spent.count() / calls);
}

void printMean(const std::string& label, const Figures& figures) {
  std::printf("%s: mean %.0f ns\n", label.c_str(), percentile(figures.roundMeans, 50));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = numberAfter(argc, argv, "--rounds", 101);
  const int calls = numberAfter(argc, argv, "--calls", 200);
  host::HostEmulator host({clientDevice, publicDevice});
  host.trace().setCapacity(0);
  bench::SilentClient client(clientDevice, cc::ipcType::vek);
  PublicDriver driver;
  if (!client.connected() || !driver.connected()) {
    std::fprintf(stderr, "a driver found no host\n");
    return 1;
  }

  bool held = true;
  std::printf("%d rounds of %d calls\n", rounds, calls);
  for (const int length : {1, 64, 255}) {
    const std::string value(static_cast<std::size_t>(length), 'v');
    const std::u16string wide(value.begin(), value.end());
    host.slots().set(clientDevice, 2, value);
    host.slots().set(publicDevice, 2, value);
    Pair setSlot;
    Pair slot;
    std::string read;
    std::u16string wideRead;
    for (int round = 0; round < rounds; ++round) {
      timeWholeRound(setSlot.floor, calls, [&] { client->setSlot(1, value.c_str(), false); });
      timeWholeRound(setSlot.subject, calls, [&] { driver->setSlot(1, wide); });
      timeWholeRound(slot.floor, calls, [&] { client->slot(2, read); });
      timeWholeRound(slot.subject, calls, [&] { driver->slot(2, wideRead); });
    }
    held = held && host.slots().value(clientDevice, 1) == value &&
           host.slots().value(publicDevice, 1) == value && read == value && wideRead == wide;
    const auto characters = std::to_string(length) + " characters";
    printMean("client setSlot, " + characters, setSlot.floor);
    printMean("public setSlot, " + characters, setSlot.subject);
    printMean("client slot, " + characters, slot.floor);
    printMean("public slot, " + characters, slot.subject);
    printRatio(("public setSlot against the client's, " + characters).c_str(), setSlot.subject,
               setSlot.floor, 0);
    printRatio(("public slot against the client's, " + characters).c_str(), slot.subject,
               slot.floor, 0);
  }
  if (!held) std::fprintf(stderr, "the host or a read holds another value\n");
  return held ? 0 : 1;
}
