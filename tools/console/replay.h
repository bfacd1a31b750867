// Replays the host's side of a recording against a driver: waits for the devices of the
// recording to register, runs each recorded command at its recorded time through the console's
// interpreter, and compares what the driver does in answer (its messages, the host's replies,
// what each command wrote) with what the recording holds, step by step.
//
// Window handles differ from run to run, so the parameters that carry one are not compared.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "host_emulator.h"
#include "recording.h"

namespace console {

struct ReplayStep {
  std::string command;                // empty for the driver's connection, before the first command
  std::vector<std::string> expected;  // compared lines, in order
  std::vector<std::string> observed;
  bool matches() const { return expected == observed; }
};

struct ReplayReport {
  std::vector<ReplayStep> steps;
  std::string failure;  // why the replay could not run; empty when it ran
  bool passed() const;
};

struct ReplayOptions {
  // How long a driver may take to register, and to send what a step expects.
  std::chrono::milliseconds registrationTimeout{30000};
  std::chrono::milliseconds stepTimeout{2000};
};

// The comparable form of a message: direction, name and parameters, with a window's handle
// shown as "window".
std::string comparable(const host::TraceEntry& entry);

// Collects the host's trace while a replay runs; give its traceAdded to the trace's listener.
class ReplayObserver {
 public:
  void traceAdded(const host::TraceEntry& entry);
  std::vector<std::string> take();
  std::size_t count() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

ReplayReport replay(const Recording& recording, const host::HostEmulator& host,
                    ReplayObserver& observer, const CommandRunner& run,
                    const ReplayOptions& options = {});

// One line per step ("step 2 as recorded: slot wm 12 5 x", or what differs) and a last line
// "replay: every step as recorded" or "replay: N of M steps differ".
void printReport(const ReplayReport& report, std::ostream& out);

}  // namespace console
