#include "console_program.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <list>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "console_commands.h"
#include "demo_infodriver.h"
#include "host_thread.h"
#include "platform.h"

namespace console {
namespace {

const char* const usage =
    "usage: zelt-console [--script FILE] [--workstation N] <device>...\n"
    "\n"
    "Runs the host emulator for the devices given, as the control system's host process runs\n"
    "for its infodrivers, prints every protocol message it receives or sends (\"trace ...\"),\n"
    "and carries out commands, one per line, from FILE or else from the terminal, until quit\n"
    "or the end of the input. --workstation sets this machine's workstation number for the\n"
    "infodrivers of this process (CC_ROOT, CC_SYSTEM and CC_WORKSTATION), to which client-message\n"
    "lines are addressed.\n";

// Lines from the host's thread, the command reader and the drivers are printed whole.
class Printer {
 public:
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::cout << text << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
};

struct Options {
  std::set<int> devices;
  std::string script;
  std::string workstation;
  bool help = false;
  bool valid = true;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--script" && i + 1 < argc) {
      options.script = argv[++i];
    } else if (argument == "--workstation" && i + 1 < argc) {
      options.workstation = argv[++i];
    } else if (const int device = std::atoi(argument.c_str()); device > 0) {
      options.devices.insert(device);
    } else {
      options.valid = false;
    }
  }
  options.valid = options.valid && (options.help || !options.devices.empty());
  return options;
}

// Each line is carried out on the host's thread, while the drivers' thread keeps dispatching.
void readCommands(std::istream& in, host::HostThread& hostThread, Printer& print) {
  std::string line;
  auto outcome = Outcome::done;
  while (outcome != Outcome::quit && std::getline(in, line)) {
    std::ostringstream out;
    hostThread.run([&](host::HostEmulator& host) { outcome = runCommand(host, line, out); });
    std::istringstream said(out.str());
    for (std::string reply; std::getline(said, reply);) print.line(reply);
    if (outcome == Outcome::rejected) print.line("rejected: " + line + " (see --help)");
  }
}

}  // namespace

int runConsoleProgram(int argc, char** argv, bool withDemoDriver) {
  const auto options = parse(argc, argv);
  if (options.help || !options.valid) {
    (options.help ? std::cout : std::cerr) << usage << "\ncommands:\n" << commandHelp();
    if (withDemoDriver) {
      std::cout << "\nThe demo's infodriver runs in this process for each device: it accepts "
                   "every slot request\nand answers every client message.\n";
    }
    return options.help ? 0 : 2;
  }
  std::ifstream script;
  if (!options.script.empty()) {
    script.open(options.script);
    if (!script) {
      std::cerr << "cannot read " << options.script << "\n";
      return 2;
    }
  }

  if (!options.workstation.empty()) {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("console"));
    platform::setEnvironmentVariable("CC_WORKSTATION", options.workstation);
  }
  Printer print;
  host::HostThread hostThread(options.devices);
  hostThread.host().trace().setListener(
      [&](const host::TraceEntry& entry) { print.line("trace " + host::describe(entry)); });
  platform::setDebugOutputSink([&](const std::string& text) { print.line("debug " + text); });

  std::list<demo::DemoInfodriver> drivers;
  if (withDemoDriver) {
    for (const int device : options.devices) {
      auto& driver =
          drivers.emplace_back([&](const std::string& line) { print.line("driver " + line); });
      driver.driver().connect(static_cast<std::uint32_t>(device));
    }
  }
  print.line("serving; type commands, or see --help");

  std::atomic<bool> finished{false};
  std::thread reader([&] {
    readCommands(options.script.empty() ? std::cin : script, hostThread, print);
    finished = true;
  });
  while (!finished) {
    platform::pumpMessagesUntil([&] { return finished.load(); }, std::chrono::seconds(1));
  }
  reader.join();
  drivers.clear();
  platform::setDebugOutputSink(nullptr);
  return 0;
}

}  // namespace console
