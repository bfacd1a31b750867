// Uses the library through its installed header alone, against the installed host emulator,
// which it starts as a process of its own: consumer_with_host <path of zelt-host>.
#include <ZeltInfodriver.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace ZeltInfodriverLibrary;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int failures = 0;
  const auto check = [&](bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    std::fflush(stdout);
    if (!ok) ++failures;
  };
  // The host reads its commands from its standard input and ends with it.
  FILE* host = popen((std::string(argv[1]) + " 12").c_str(), "w");
  if (!host) return 2;

  {
    ZeltInfodriver driver;
    int connectedEvents = 0;
    driver.add_ConnectedEvent({[&](std::uint32_t) { ++connectedEvents; }});
    // The host needs a moment to start; until its window exists there is no host.
    bool connected = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!connected && std::chrono::steady_clock::now() < giveUp) {
      connected = !driver.connect(12, eIpcType::wm);
      if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    check(connected, "connect finds the host in its own process");
    check(driver.isConnected() && connectedEvents == 1, "connected, and told so");
    check(!driver.setSlot(1, u"on air"), "setSlot reaches the host by copy-data");
    std::u16string value;
    check(!driver.slot(1, value) && value == u"on air", "slot reads the value back from the host");
    check(!driver.disconnect(), "disconnect");
    check(!driver.connect(12, eIpcType::vek), "connect again through the interface library");
    check(!driver.setSlot(2, u"by vek"), "setSlot reaches the host by the interface library");
    check(!driver.slot(2, value) && value == u"by vek", "slot reads the second value back");
    driver.Dispose();
  }
  std::fputs("quit\n", host);
  check(pclose(host) == 0, "the host ends when told to");
  return failures == 0 ? 0 : 1;
}
