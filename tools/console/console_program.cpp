#include "console_program.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
#include <vector>

#include "ccConfig.h"
#include "command_runner.h"
#include "conformance.h"
#include "console_options.h"
#include "demo_infodriver.h"
#include "host_thread.h"
#include "live_state.h"
#include "platform.h"
#include "recording.h"
#include "replay.h"
#include "session.h"
#include "web_view.h"

namespace console {
namespace {

const char* const description =
    "Runs the host emulator for the devices given, as the control system's host process runs for\n"
    "its infodrivers, prints every protocol message it receives or sends (\"trace ...\"), and\n"
    "carries out commands, one per line, from FILE or else from the terminal, until quit or the\n"
    "end of the input. `zelt-console conform --device N` judges the infodriver of device N\n"
    "instead. docs/console.md has every command with an example.";

// Lines from the host's thread, the command reader and the drivers are printed whole.
class Printer {
 public:
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::cout << text << '\n' << std::flush;
  }
  void lines(const std::string& text) {
    std::istringstream said(text);
    for (std::string line; std::getline(said, line);) this->line(line);
  }

 private:
  std::mutex mutex_;
};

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

// The workstation number lines are addressed to, said once at the start.
int chosenWorkstation(const Options& options, bool withDemoDriver, Printer& print) {
  const int own = ccConfig::workstationNumber();
  if (!options.workstation) {
    if (own == 0) {
      const auto root = ccConfig::configRoot();
      print.line(
          "this machine has no workstation number (CC_ROOT with CC_SYSTEM and CC_WORKSTATION, or "
          "pivo.ini or mirnat.ini in the configuration root" +
          (root.empty() ? std::string(", which is not set") : " " + root) +
          "): a driver here rejects every client-message line; set those variables for the "
          "driver and this console, or give --workstation to the demo's drivers (--demo-driver)");
    } else {
      print.line("client-message lines go to workstation " + std::to_string(own) +
                 ", this machine's own");
    }
    return own;
  }
  const int chosen = *options.workstation;
  print.line("client-message lines go to workstation " + std::to_string(chosen) +
             " (--workstation); this machine's own is " + std::to_string(own) +
             (withDemoDriver ? "; the demo's drivers in this process take " + std::to_string(chosen)
                             : "; a driver here accepts them only if its configuration says " +
                                   std::to_string(chosen)));
  if (withDemoDriver) {
    // The in-process drivers read this machine's number from these.
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("console"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::to_string(chosen));
  }
  return chosen;
}

// The demo's infodrivers of this process, on its main thread, which dispatches for them until
// the work on the other thread is finished. A driver told `bye` is disposed of here, outside
// its own events.
class InProcessDrivers {
 public:
  InProcessDrivers(const std::set<int>& devices, bool withDemoDriver, Printer& print) {
    if (!withDemoDriver) return;
    for (const int device : devices) {
      auto& driver = drivers_.emplace_back(
          [&print](const std::string& line) { print.line("driver " + line); });
      driver.driver().connect(static_cast<std::uint32_t>(device));
    }
  }
  void dispatchUntil(const std::atomic<bool>& finished) {
    while (!finished) {
      platform::pumpMessagesUntil([&] { return finished.load() || leaving(); },
                                  std::chrono::seconds(1));
      for (auto& driver : drivers_) driver.leaveIfAsked();
    }
  }

 private:
  bool leaving() const {
    for (const auto& driver : drivers_) {
      if (driver.leaving() == demo::DemoInfodriver::Leaving::asked) return true;
    }
    return false;
  }
  std::list<demo::DemoInfodriver> drivers_;
};

// The optional parts of a session: the web view's state, a recording being written and one
// being replayed, each fed by the session's trace and its commands.
struct SessionWatchers {
  std::optional<LiveState> live;
  std::ofstream recordFile;
  std::optional<Recorder> recorder;
  std::optional<Recording> toReplay;
  ReplayObserver replayObserver;

  // False after saying why on `print`.
  bool open(const Options& options, host::HostThread& hostThread, const std::set<int>& devices,
            Printer& print) {
    if (!options.replay.empty()) {
      std::ifstream file(options.replay);
      auto parsed = parseRecording(file);
      if (std::holds_alternative<std::string>(parsed)) {
        print.line("cannot replay " + options.replay + ": " + std::get<std::string>(parsed));
        return false;
      }
      toReplay = std::move(std::get<Recording>(parsed));
    }
    if (!options.record.empty()) {
      recordFile.open(options.record);
      if (!recordFile) {
        print.line("cannot write " + options.record);
        return false;
      }
      recorder.emplace(recordFile);
    }
    if (options.httpPort) live.emplace(hostThread.host(), devices);
    return true;
  }
  void traceAdded(const host::TraceEntry& entry) {
    if (live) live->traceAdded(entry);
    if (recorder) recorder->traceAdded(entry);
    if (toReplay) replayObserver.traceAdded(entry);
  }
  std::vector<CommandObserver*> commandObservers() {
    std::vector<CommandObserver*> observers;
    if (live) observers.push_back(&*live);
    if (recorder) observers.push_back(&*recorder);
    return observers;
  }
};

std::unique_ptr<WebView> startWebViewOf(const Options& options, LiveState& live,
                                        const CommandRunner& run, Printer& print) {
  WebViewOptions web;
  web.port = *options.httpPort;
  web.address = options.httpAddress;
  std::ostringstream why;
  auto view = startWebView(web, live, run, why);
  if (!view) {
    print.lines(why.str());
    return nullptr;
  }
  if (web.address != "127.0.0.1") {
    print.line("warning: the web view on " + web.address +
               " lets anyone who reaches it send commands to the drivers");
  }
  print.line("web view at http://" + web.address + ":" + std::to_string(view->port()) + "/");
  return view;
}

int runCommands(const Options& options, int workstation, bool withDemoDriver, Printer& print) {
  std::ifstream script;
  if (!options.script.empty()) script.open(options.script);
  std::set<int> devices(options.devices.begin(), options.devices.end());
  host::HostThread hostThread(devices);
  hostThread.host().trace().setCapacity(0);
  SessionWatchers watchers;
  if (!watchers.open(options, hostThread, devices, print)) return 2;
  if (watchers.live) {
    hostThread.host().slots().setChangeListener([&](int device, int index, std::string_view value) {
      watchers.live->slotChanged(device, index, value);
    });
  }
  platform::setDebugOutputSink([&](const std::string& text) { print.line("debug " + text); });
  DispatchMarks marks;
  SessionSettings settings;
  settings.commands.workstation = workstation;
  settings.sendTimeout =
      std::chrono::milliseconds(static_cast<long long>(options.stepTimeout * 1000));
  settings.traceLine = [&](const std::string& line) { print.line("trace " + line); };
  settings.traceEntry = [&](const host::TraceEntry& entry) { watchers.traceAdded(entry); };
  settings.afterCommand = [&] { marks.waitForDispatch(); };
  Session session(hostThread, settings);
  const auto run = makeCommandRunner(session, watchers.commandObservers());
  InProcessDrivers drivers(devices, withDemoDriver, print);
  std::unique_ptr<WebView> web;
  if (watchers.live) {
    web = startWebViewOf(options, *watchers.live, run, print);
    if (!web) {
      platform::setDebugOutputSink(nullptr);
      hostThread.host().slots().setChangeListener(nullptr);
      return 1;
    }
  }
  // Named, so that a driver of another device that finds no host can be told why at a glance.
  std::string served = devices.size() == 1 ? "serving device" : "serving devices";
  for (const int device : devices) served += " " + std::to_string(device);
  print.line(served + "; type commands, or help");

  std::atomic<bool> finished{false};
  bool replayed = true;
  std::thread reader([&] {
    if (watchers.toReplay) {
      const auto report =
          replay(*watchers.toReplay, hostThread.host(), watchers.replayObserver, run);
      std::ostringstream printed;
      printReport(report, printed);
      print.lines(printed.str());
      replayed = report.passed();
      finished = true;
      return;
    }
    std::istream& in = options.script.empty() ? std::cin : script;
    bool quit = false;
    for (std::string line; !quit && std::getline(in, line);) {
      const auto reply = run(line);
      for (const auto& text : reply.lines) print.line(text);
      quit = reply.outcome == Outcome::quit || !session.hostResponsive();
    }
    // The web view serves on after the input, until quit.
    finished = quit || !web;
  });
  drivers.dispatchUntil(finished);
  reader.join();
  if (watchers.recorder) watchers.recorder->finish();
  web.reset();
  hostThread.host().slots().setChangeListener(nullptr);
  platform::setDebugOutputSink(nullptr);
  if (watchers.toReplay) return replayed ? 0 : 1;
  if (options.script.empty()) return 0;
  print.line("script: " + std::to_string(session.stepsHeld()) + " steps held, " +
             std::to_string(session.stepsFailed()) + " failed, " +
             std::to_string(session.linesRejected()) + " lines rejected");
  return session.stepsFailed() == 0 && session.linesRejected() == 0 ? 0 : 1;
}

int runConformance(const Options& options, int workstation, bool withDemoDriver, Printer& print) {
  const auto device = options.conformDevice;
  // The trace keeps its latest entries: a driver may connect before the suite listens.
  host::HostThread hostThread({device}, conformance::hostAnswers());
  platform::setDebugOutputSink([](const std::string&) {});
  DispatchMarks marks;
  conformance::SuiteSettings settings;
  settings.device = device;
  settings.workstation = workstation;
  settings.driverTimeout =
      std::chrono::milliseconds(static_cast<long long>(options.driverTimeout * 1000));
  settings.stepTimeout =
      std::chrono::milliseconds(static_cast<long long>(options.stepTimeout * 1000));
  settings.progress = [&](const std::string& line) { print.line(line); };
  settings.afterCommand = [&] { marks.waitForDispatch(); };
  conformance::Suite suite(hostThread, settings);
  InProcessDrivers drivers({device}, withDemoDriver, print);

  std::vector<conformance::CaseResult> results;
  std::atomic<bool> finished{false};
  std::thread judge([&] {
    results = suite.run();
    finished = true;
  });
  drivers.dispatchUntil(finished);
  judge.join();
  platform::setDebugOutputSink(nullptr);
  std::ostringstream table;
  conformance::printTable(table, results);
  print.lines(table.str());
  if (!options.junit.empty()) {
    std::ofstream junit(options.junit);
    conformance::writeJUnit(junit, results, device);
    if (!junit) {
      print.line("cannot write " + options.junit);
      return 2;
    }
  }
  // A run in which no driver came is no success: a pipeline whose driver failed to start
  // would pass unseen.
  if (!conformance::anyJudged(results)) {
    print.line("nothing was judged: no infodriver of device " + std::to_string(device) +
               " registered");
    return 1;
  }
  return conformance::nothingFailed(results) ? 0 : 1;
}

}  // namespace

int runConsoleProgram(int argc, char** argv) {
  CLI::App app(description, "zelt-console");
  Options options;
  declareOptions(app, options);
  app.set_version_flag("--version", "zelt-console " ZELT_VERSION);
  app.footer("commands:\n" + sessionHelp());
  try {
    app.parse(argc, argv);
    if (!options.conform && options.devices.empty()) {
      throw CLI::ValidationError("give at least one device number, or the conform command");
    }
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }
  Printer print;
  const int workstation = chosenWorkstation(options, options.demoDriver, print);
  return options.conform ? runConformance(options, workstation, options.demoDriver, print)
                         : runCommands(options, workstation, options.demoDriver, print);
}

}  // namespace console
