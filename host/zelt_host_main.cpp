// zelt-host (zelt-host.exe on Windows): the host emulator as a process of its own, as a real
// host runs. Usage:
//   zelt-host [--quiet] <device>...
// It prints "window 0x<handle>" once its window exists, then (unless quiet, as for timing it)
// one "trace ..." line for every protocol message it receives or sends, and takes commands (see
// host_commands.h) on its standard input until "quit" or the end of the input. What a command
// has to say, such as the driver's answer to a send, follows the trace of what it sent.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "control_window.h"
#include "host_commands.h"
#include "host_emulator.h"
#include "trace_writer.h"

namespace {

void writeToStandardOutput(const std::string& lines) {
  std::fputs(lines.c_str(), stdout);
  std::fflush(stdout);
}

// Commands are read on a thread of their own and carried out on the host's thread.
void readCommands(host::HostEmulator& host, platform::WindowHandle control,
                  host::TraceWriter& output) {
  std::string line;
  auto result = host::CommandResult::applied;
  while (result != host::CommandResult::quit && std::getline(std::cin, line)) {
    // Written on the host's thread, before anything the host traces after the command.
    host::runOnControlThread(control, [&] {
      std::ostringstream said;
      result = host::applyCommand(host, line, said);
      std::istringstream lines(said.str());
      for (std::string answer; std::getline(lines, answer);) output.writeLine(answer);
    });
    if (result == host::CommandResult::rejected) output.writeLine("rejected " + line);
  }
  host::runOnControlThread(control, [] { platform::postQuitMessage(0); });
}

}  // namespace

int main(int argc, char** argv) {
  std::set<int> devices;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quiet") {
      quiet = true;
    } else {
      devices.insert(std::atoi(argv[i]));
    }
  }
  // Every line goes out through the writer, in order, and off the host's thread.
  host::TraceWriter output(writeToStandardOutput);
  host::HostEmulator host(devices);
  const auto control = host::createControlWindow();
  if (!host.window() || !control) return 1;
  // The console prints each entry as it comes; keeping them as well would only grow.
  host.trace().setCapacity(0);
  if (!quiet) {
    host.trace().setListener(
        [&output](const host::TraceEntry& entry) { output.writeTrace(entry); });
  }
  char ready[64];
  std::snprintf(ready, sizeof ready, "window 0x%x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(host.window())));
  output.writeLine(ready);

  std::thread commands(readCommands, std::ref(host), control, std::ref(output));
  platform::runMessageLoop();
  commands.join();
  return 0;
}
