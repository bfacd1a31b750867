// The demo's host on a thread of this process: the host emulator, given each command on its
// own thread, which waits until the host has carried it out.
#include "demo_host.h"
#include "host_commands.h"
#include "host_thread.h"
#include "trace_lines.h"

namespace demo {
namespace {

class HostOnAThread final : public DemoHost {
 public:
  HostOnAThread(int device, Report report) : thread_({device}), report_(std::move(report)) {
    thread_.host().trace().setListener([this](const host::TraceEntry& entry) {
      const auto line = host::describe(entry);
      lines_.add(line);
      report_(line);
    });
  }
  ~HostOnAThread() override { thread_.host().trace().setListener(nullptr); }

  bool running() const override { return true; }
  void command(const std::string& line) override {
    auto result = host::CommandResult::applied;
    thread_.run([&](host::HostEmulator& host) { result = host::applyCommand(host, line); });
    if (result == host::CommandResult::rejected) report_("rejected " + line);
  }
  // Each command has been carried out when command() returns.
  int mark() override { return 0; }
  bool passed(int) const override { return true; }
  std::string traced(const std::string& text) const override { return lines_.find(text); }

 private:
  host::HostThread thread_;
  Report report_;
  TraceLines lines_;
};

}  // namespace

std::unique_ptr<DemoHost> startDemoHost(int device, DemoHost::Report report) {
  return std::make_unique<HostOnAThread>(device, std::move(report));
}

}  // namespace demo
