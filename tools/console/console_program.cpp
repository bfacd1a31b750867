#include "console_program.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "command_runner.h"
#include "console_commands.h"
#include "demo_infodriver.h"
#include "host_thread.h"
#include "live_state.h"
#include "platform.h"
#include "recording.h"
#include "replay.h"
#include "web_view.h"

namespace console {
namespace {

const char* const usage =
    "usage: zelt-console [--script FILE | --replay FILE] [--record FILE] [--workstation N]\n"
    "                    [--http PORT [--http-address A]] <device>...\n"
    "\n"
    "Runs the host emulator for the devices given, as the control system's host process runs\n"
    "for its infodrivers, prints every protocol message it receives or sends (\"trace ...\"),\n"
    "and carries out commands, one per line, from FILE or else from the terminal, until quit\n"
    "or the end of the input. --workstation sets this machine's workstation number for the\n"
    "infodrivers of this process (CC_ROOT, CC_SYSTEM and CC_WORKSTATION), to which client-message\n"
    "lines are addressed.\n"
    "--http serves a live view of the host on PORT (0: any free port) of 127.0.0.1, or of\n"
    "address A, and keeps serving after the input ends, until quit.\n"
    "--record writes every message both ways and every command with its answers to FILE;\n"
    "--replay runs the commands of such a FILE against the drivers at their recorded times and\n"
    "reports each step whose messages or answers differ (exit 1 when one does).\n";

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
  std::optional<WebViewOptions> web;
  std::string record;
  std::string replay;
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
    } else if (argument == "--record" && i + 1 < argc) {
      options.record = argv[++i];
    } else if (argument == "--replay" && i + 1 < argc) {
      options.replay = argv[++i];
    } else if (argument == "--http" && i + 1 < argc) {
      const std::string port = argv[++i];
      options.web.emplace().port = std::atoi(port.c_str());
      options.valid = options.valid && !port.empty() && port.size() <= 5 &&
                      port.find_first_not_of("0123456789") == std::string::npos &&
                      options.web->port <= 65535;
    } else if (argument == "--http-address" && i + 1 < argc && options.web) {
      options.web->address = argv[++i];
    } else if (const int device = std::atoi(argument.c_str()); device > 0) {
      options.devices.insert(device);
    } else {
      options.valid = false;
    }
  }
  options.valid = options.valid && (options.help || !options.devices.empty()) &&
                  (options.script.empty() || options.replay.empty());
  return options;
}

// What the host sends queues work on the drivers' thread (slot requests and client messages
// are delivered when it dispatches). A mark posted behind that work tells the command reader
// when it is done, so that each command's effects are printed before the next command runs.
class DispatchMarks {
 public:
  // On the drivers' thread, which dispatches the marks.
  DispatchMarks() {
    platform::registerWindowClass(className, procedure, sizeof(void*));
    window_ = platform::createWindow(className, platform::WindowKind::messageOnly, nullptr);
    platform::setWindowWord(window_, 0, reinterpret_cast<std::intptr_t>(this));
  }
  ~DispatchMarks() {
    platform::destroyWindow(window_);
    platform::unregisterWindowClass(className, nullptr);
  }
  DispatchMarks(const DispatchMarks&) = delete;
  DispatchMarks& operator=(const DispatchMarks&) = delete;

  // From another thread: returns once the drivers' thread has dispatched everything posted
  // before now, or after a while if it has stopped dispatching.
  void waitForDispatch() {
    std::unique_lock lock(mutex_);
    const auto mark = ++posted_;
    platform::postMessage(window_, markMessage, 0, 0);
    passedMark_.wait_for(lock, std::chrono::seconds(5), [&] { return passed_ >= mark; });
  }

 private:
  static constexpr const char* className = "zeltConsoleDispatchMarks";
  static constexpr platform::MessageId markMessage = platform::message::user + 1;

  static platform::MessageResult PLATFORM_CALLBACK procedure(platform::WindowHandle window,
                                                             platform::MessageId id,
                                                             platform::WParam wParam,
                                                             platform::LParam lParam) {
    auto* marks = reinterpret_cast<DispatchMarks*>(platform::windowWord(window, 0));
    if (id != markMessage || !marks) {
      return platform::defaultWindowProcedure(window, id, wParam, lParam);
    }
    std::lock_guard lock(marks->mutex_);
    ++marks->passed_;
    marks->passedMark_.notify_all();
    return 0;
  }

  platform::WindowHandle window_ = nullptr;
  std::mutex mutex_;
  std::condition_variable passedMark_;
  unsigned posted_ = 0;
  unsigned passed_ = 0;
};

// Each line is carried out on the host's thread, while the drivers' thread keeps dispatching.
// True when the input asked to quit.
bool readCommands(std::istream& in, const CommandRunner& run, Printer& print) {
  std::string line;
  auto outcome = Outcome::done;
  while (outcome != Outcome::quit && std::getline(in, line)) {
    const auto reply = run(line);
    outcome = reply.outcome;
    for (const auto& text : reply.lines) print.line(text);
    if (outcome == Outcome::rejected) print.line("rejected: " + line + " (see --help)");
  }
  return outcome == Outcome::quit;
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

  std::optional<Recording> toReplay;
  if (!options.replay.empty()) {
    std::ifstream file(options.replay);
    auto parsed = parseRecording(file);
    if (!file.is_open() || std::holds_alternative<std::string>(parsed)) {
      std::cerr << "cannot replay " << options.replay << ": "
                << (file.is_open() ? std::get<std::string>(parsed) : "cannot read it") << "\n";
      return 2;
    }
    toReplay = std::move(std::get<Recording>(parsed));
  }
  std::ofstream recordFile;
  std::optional<Recorder> recorder;
  if (!options.record.empty()) {
    recordFile.open(options.record);
    if (!recordFile) {
      std::cerr << "cannot write " << options.record << "\n";
      return 2;
    }
    recorder.emplace(recordFile);
  }
  ReplayObserver replayObserver;

  if (!options.workstation.empty()) {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("console"));
    platform::setEnvironmentVariable("CC_WORKSTATION", options.workstation);
  }
  Printer print;
  host::HostThread hostThread(options.devices);
  std::optional<LiveState> live;
  if (options.web) live.emplace(hostThread.host(), options.devices);
  hostThread.host().trace().setListener([&](const host::TraceEntry& entry) {
    print.line("trace " + host::describe(entry));
    if (live) live->traceAdded(entry);
    if (recorder) recorder->traceAdded(entry);
    if (toReplay) replayObserver.traceAdded(entry);
  });
  if (live) {
    hostThread.host().slots().setChangeListener([&](int device, int index, std::string_view value) {
      live->slotChanged(device, index, value);
    });
  }
  platform::setDebugOutputSink([&](const std::string& text) { print.line("debug " + text); });

  std::list<demo::DemoInfodriver> drivers;
  if (withDemoDriver) {
    for (const int device : options.devices) {
      auto& driver =
          drivers.emplace_back([&](const std::string& line) { print.line("driver " + line); });
      driver.driver().connect(static_cast<std::uint32_t>(device));
    }
  }
  DispatchMarks marks;
  std::vector<CommandObserver*> observers;
  if (live) observers.push_back(&*live);
  if (recorder) observers.push_back(&*recorder);
  const auto run = makeCommandRunner(
      hostThread, [&] { marks.waitForDispatch(); }, std::move(observers));
  std::unique_ptr<WebView> web;
  if (options.web) {
    std::ostringstream why;
    web = startWebView(*options.web, *live, run, why);
    if (!web) {
      std::cerr << why.str();
      drivers.clear();
      platform::setDebugOutputSink(nullptr);
      return 1;
    }
    if (options.web->address != "127.0.0.1") {
      print.line("warning: the web view on " + options.web->address +
                 " lets anyone who reaches it send commands to the drivers");
    }
    print.line("web view at http://" + options.web->address + ":" + std::to_string(web->port()) +
               "/");
  }
  print.line("serving; type commands, or see --help");

  std::atomic<bool> finished{false};
  int exitCode = 0;
  std::thread reader([&] {
    if (toReplay) {
      std::ostringstream report;
      const auto replayed = replay(*toReplay, hostThread.host(), replayObserver, run);
      printReport(replayed, report);
      std::istringstream lines(report.str());
      for (std::string line; std::getline(lines, line);) print.line(line);
      exitCode = replayed.passed() ? 0 : 1;
      finished = true;
      return;
    }
    const bool quit = readCommands(options.script.empty() ? std::cin : script, run, print);
    finished = quit || !web;
  });
  while (!finished) {
    platform::pumpMessagesUntil([&] { return finished.load(); }, std::chrono::seconds(1));
  }
  reader.join();
  if (recorder) recorder->finish();
  web.reset();
  drivers.clear();
  platform::setDebugOutputSink(nullptr);
  return exitCode;
}

}  // namespace console
