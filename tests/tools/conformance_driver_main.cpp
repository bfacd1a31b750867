// zelt-conformance-driver <variant> <device>: one of the drivers of broken_drivers.h in a
// process of its own. It connects once a host serves the device, and ends when it leaves (bye),
// when it vanishes or crashes as its defect has it, or once its host has gone.
#include <chrono>
#include <cstdlib>

#include "broken_drivers.h"
#include "installed_libraries.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  using ZeltInfodriverLibrary::ZeltInfodriver;
  if (argc != 3) return 2;
  host::installHostLibraries();
  const auto driver = console::testing::makeDriver(argv[1]);
  if (!driver) return 2;
  // Started beside its host, it may be there first: it tries again until a host serves it.
  const auto device = static_cast<std::uint32_t>(std::atoi(argv[2]));
  const auto deadline = std::chrono::steady_clock::now() + 240s;
  while (driver->driver().connect(device)) {
    if (std::chrono::steady_clock::now() >= deadline) return 1;
    ZeltInfodriver::dispatchMessagesUntil([] { return false; }, 100ms);
  }
  while (std::chrono::steady_clock::now() < deadline) {
    ZeltInfodriver::dispatchMessagesUntil(
        [&] {
          return driver->leaving() != demo::DemoInfodriver::Leaving::staying ||
                 driver->vanished() || driver->crashed();
        },
        100ms);
    // Ended at once: the window goes with the process, and nothing is unregistered.
    if (driver->crashed()) std::_Exit(3);
    if (driver->vanished()) std::_Exit(0);
    if (driver->leaving() != demo::DemoInfodriver::Leaving::staying ||
        !driver->driver().isConnected()) {
      driver->leaveIfAsked();
      return 0;
    }
  }
  return 4;
}
