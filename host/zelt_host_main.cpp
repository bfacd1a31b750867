// zelt-host (zelt-host.exe on Windows): the host emulator as a process of its own, as a real
// host runs. Usage:
//   zelt-host <device>...
// It prints "window 0x<handle>" once its window exists, then one "trace ..." line for every
// protocol message it receives or sends, and takes commands (see host_commands.h) on its
// standard input until "quit" or the end of the input.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "control_window.h"
#include "host_commands.h"
#include "host_emulator.h"

namespace {

void printLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Commands are read on a thread of their own and carried out on the host's thread.
void readCommands(host::HostEmulator& host, platform::WindowHandle control) {
  std::string line;
  auto result = host::CommandResult::applied;
  while (result != host::CommandResult::quit && std::getline(std::cin, line)) {
    host::runOnControlThread(control, [&] { result = host::applyCommand(host, line); });
    if (result == host::CommandResult::rejected) printLine("rejected " + line);
  }
  host::runOnControlThread(control, [] { platform::postQuitMessage(0); });
}

}  // namespace

int main(int argc, char** argv) {
  std::set<int> devices;
  for (int i = 1; i < argc; ++i) devices.insert(std::atoi(argv[i]));
  host::HostEmulator host(devices);
  const auto control = host::createControlWindow();
  if (!host.window() || !control) return 1;
  // The console prints each entry as it comes; keeping them as well would only grow.
  host.trace().setCapacity(0);
  host.trace().setListener(
      [](const host::TraceEntry& entry) { printLine("trace " + host::describe(entry)); });
  char ready[64];
  std::snprintf(ready, sizeof ready, "window 0x%x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(host.window())));
  printLine(ready);

  std::thread commands(readCommands, std::ref(host), control);
  platform::runMessageLoop();
  commands.join();
  return 0;
}
