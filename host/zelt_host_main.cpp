// zelt-host (zelt-host.exe on Windows): the host emulator as a process of its own, as a real
// host runs. Usage:
//   zelt-host [--quiet] <device>...
// It prints "window 0x<handle>" once its window exists, then (unless quiet, as for timing it)
// one "trace ..." line for every protocol message it receives or sends, and takes commands (see
// host_commands.h) on its standard input until "quit" or the end of the input. What a command
// has to say, such as the driver's answer to a send, follows the trace of what it sent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "control_window.h"
#include "host_commands.h"
#include "host_emulator.h"
#include "trace_writer.h"

namespace {

// Written by length: a batch holds thousands of lines, and a text the host was given to send
// may hold a NUL, which must not end the batch there.
void writeToStandardOutput(const std::string& lines) {
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::fflush(stdout);
}

// Commands are read on a thread of their own and carried out on the host's thread.
void readCommands(host::HostEmulator& host, platform::WindowHandle control,
                  host::TraceWriter& output) {
  std::string line;
  auto result = host::CommandResult::applied;
  while (result != host::CommandResult::quit && std::getline(std::cin, line)) {
    // Written on the host's thread, the writer's only producer, before anything the host
    // traces after the command.
    host::runOnControlThread(control, [&] {
      std::ostringstream said;
      const auto outcome = host::applyCommand(host, line, said);
      std::istringstream lines(said.str());
      for (std::string answer; std::getline(lines, answer);) output.writeLine(answer);
      if (outcome.result == host::CommandResult::rejected) {
        output.writeLine(host::rejectionLine(line, outcome.reason));
      } else if (outcome.result == host::CommandResult::help) {
        output.writeLine(host::commandList());
      }
      result = outcome.result;
    });
  }
  host::runOnControlThread(control, [] { platform::postQuitMessage(0); });
}

const char* const usage =
    "usage: zelt-host [--quiet] <device>...\n"
    "Serves the devices given (1 to 2147483647), prints \"window 0x<handle>\" and then a\n"
    "\"trace ...\" line per protocol message (none with --quiet), and reads commands on its\n"
    "standard input until quit or its end: set <answer> <number>, request tx|rx <device>,\n"
    "send ..., record ..., help (which lists them with their arguments), quit; request, send\n"
    "and record print what came back. A command it cannot carry out is answered\n"
    "\"rejected <command>: <reason>\", e.g.\n"
    "  rejected request tx 9: device 9 is not served here (serving 12)\n";

// A device number as the protocol carries it: decimal, 1 or more, within 32 bits signed.
std::optional<int> deviceNumber(const std::string& word) {
  if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != word.npos) {
    return std::nullopt;
  }
  const long long number = std::stoll(word);
  if (number < 1 || number > INT32_MAX) return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace

int main(int argc, char** argv) {
  std::set<int> devices;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (argument == "--quiet") {
      quiet = true;
    } else if (const auto device = deviceNumber(argument)) {
      devices.insert(*device);
    } else {
      std::fprintf(stderr, "zelt-host: %s: not a device number (1 to 2147483647) nor --quiet\n%s",
                   argument.c_str(), usage);
      return 2;
    }
  }
  if (devices.empty()) {
    std::fprintf(stderr, "zelt-host: give at least one device number to serve\n%s", usage);
    return 2;
  }
  // Every line goes out through the writer, in order, and off the host's thread.
  host::TraceWriter output(writeToStandardOutput);
  host::HostEmulator host(devices);
  const auto control = host::createControlWindow();
  if (!host.window() || !control) return 1;
  // The console prints each entry as it comes; keeping them as well would only grow.
  host.trace().setCapacity(0);
  if (!quiet) host.trace().streamTo(&output);
  char ready[64];
  std::snprintf(ready, sizeof ready, "window 0x%x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(host.window())));
  output.writeLine(ready);

  std::thread commands(readCommands, std::ref(host), control, std::ref(output));
  platform::runMessageLoop();
  commands.join();
  return 0;
}
