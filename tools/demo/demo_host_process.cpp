// The demo's host as zelt-host, a process of its own: its standard input takes the
// commands, its standard output gives its window, then its trace, read on a thread of ours.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "demo_host.h"
#include "host_child_process.h"
#include "installed_libraries.h"
#include "trace_lines.h"

namespace demo {
namespace {

class HostProcess final : public DemoHost {
 public:
  HostProcess(int device, Report report)
      : report_(std::move(report)), process_(startedWithLibraries(device)) {
    // Its first line names its window once the window exists; the trace follows.
    started_ = process_.started() && process_.readLine().rfind("window 0x", 0) == 0;
    if (started_) {
      reader_ = std::thread([this] { readTrace(); });
      writer_ = std::thread([this] { writeCommands(); });
    }
  }
  ~HostProcess() override {
    command("quit");
    {
      std::lock_guard lock(commandsLock_);
      closing_ = true;
    }
    commandsWaiting_.notify_all();
    if (writer_.joinable()) writer_.join();
    process_.closeInput();
    if (reader_.joinable()) reader_.join();
  }

  bool running() const override { return started_; }
  // The host reads its next command only once the last one is done, and that may wait for
  // this thread to dispatch: a write could block it, so a thread of its own writes.
  void command(const std::string& line) override {
    {
      std::lock_guard lock(commandsLock_);
      commands_.push_back(line);
    }
    commandsWaiting_.notify_all();
  }
  // A line the host does not know, which it answers with its rejection in its turn.
  int mark() override {
    const int mark = ++marks_;
    command(markCommand(mark));
    return mark;
  }
  bool passed(int mark) const override { return passedMarks_ >= mark; }
  std::string traced(const std::string& text) const override { return lines_.find(text); }

 private:
  // This process finds the host's libraries where the build keeps them.
  static std::string startedWithLibraries(int device) {
    host::useHostLibraryFiles();
    return std::to_string(device);
  }
  void writeCommands() {
    std::unique_lock lock(commandsLock_);
    for (;;) {
      commandsWaiting_.wait(lock, [&] { return closing_ || !commands_.empty(); });
      if (commands_.empty()) return;
      const auto text = std::move(commands_.front());
      commands_.pop_front();
      lock.unlock();
      process_.write(text);
      lock.lock();
    }
  }

  static std::string markCommand(int mark) { return "mark " + std::to_string(mark); }
  static std::string markRejection(int mark) {
    return "rejected " + markCommand(mark) + R"(: unknown command "mark" (try "help"))";
  }

  // "trace <entry>" and "rejected <command>: <reason>", until the process ends its output.
  void readTrace() {
    for (auto line = process_.readLine(); !line.empty(); line = process_.readLine()) {
      if (line == markRejection(passedMarks_ + 1)) {
        ++passedMarks_;
        continue;
      }
      if (line.rfind("trace ", 0) == 0) line.erase(0, 6);
      lines_.add(line);
      report_(line);
    }
  }

  Report report_;
  TraceLines lines_;
  host::HostChildProcess process_;
  bool started_ = false;
  int marks_ = 0;
  std::atomic<int> passedMarks_{0};
  std::thread reader_;
  std::mutex commandsLock_;
  std::condition_variable commandsWaiting_;
  std::deque<std::string> commands_;
  bool closing_ = false;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<DemoHost> startDemoHost(int device, DemoHost::Report report) {
  return std::make_unique<HostProcess>(device, std::move(report));
}

}  // namespace demo
