// The demo's host as zelt-host.exe, started beside this program: its standard input takes the
// commands, its standard output gives its window, then its trace, read on a thread of ours.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "demo_host.h"
#include "installed_libraries.h"
#include "trace_lines.h"

namespace demo {
namespace {

std::string besideThisProgram(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.erase(folder.find_last_of('\\') + 1) + name;
}

class HostProcess final : public DemoHost {
 public:
  HostProcess(int device, Report report) : report_(std::move(report)) {
    // This process finds the host's libraries where the build keeps them.
    host::installHostLibraries();
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr;
    CreatePipe(&childInput, &input_, &inheritable, 0);
    CreatePipe(&output_, &childOutput, &inheritable, 0);
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    auto commandLine = "\"" + besideThisProgram("zelt-host.exe") + "\" " + std::to_string(device);
    started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &process_);
    CloseHandle(childInput);
    CloseHandle(childOutput);
    // Its first line names its window once the window exists; the trace follows.
    started_ = started_ && readLine().rfind("window 0x", 0) == 0;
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
    CloseHandle(input_);
    if (reader_.joinable()) reader_.join();
    if (process_.hProcess) {
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    CloseHandle(output_);
  }

  bool running() const override { return started_; }
  // The host reads its next command only once the last one is done, and that may wait for
  // this thread to dispatch: a write could block it, so a thread of its own writes.
  void command(const std::string& line) override {
    {
      std::lock_guard lock(commandsLock_);
      commands_.push_back(line + "\n");
    }
    commandsWaiting_.notify_all();
  }
  // A line the host does not know, which it answers "rejected <line>" in its turn.
  int mark() override {
    const int mark = ++marks_;
    command(markCommand(mark));
    return mark;
  }
  bool passed(int mark) const override { return passedMarks_ >= mark; }
  std::string traced(const std::string& text) const override { return lines_.find(text); }

 private:
  // Reads in blocks, as a byte at a time costs a call into the system per byte.
  std::string readLine() {
    for (;;) {
      if (const auto end = pending_.find('\n'); end != std::string::npos) {
        auto line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      char block[4096];
      DWORD read = 0;
      if (!ReadFile(output_, block, sizeof block, &read, nullptr) || read == 0) {
        return std::exchange(pending_, {});
      }
      pending_.append(block, read);
    }
  }
  void writeCommands() {
    std::unique_lock lock(commandsLock_);
    for (;;) {
      commandsWaiting_.wait(lock, [&] { return closing_ || !commands_.empty(); });
      if (commands_.empty()) return;
      const auto text = std::move(commands_.front());
      commands_.pop_front();
      lock.unlock();
      DWORD written = 0;
      WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      lock.lock();
    }
  }

  static std::string markCommand(int mark) { return "mark " + std::to_string(mark); }

  // "trace <entry>" and "rejected <command>", until the process ends its output.
  void readTrace() {
    for (auto line = readLine(); !line.empty(); line = readLine()) {
      if (line == "rejected " + markCommand(passedMarks_ + 1)) {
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
  PROCESS_INFORMATION process_{};
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::string pending_;  // read from the output, not yet a whole line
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
