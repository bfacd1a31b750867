// The console's interpreter as a library: one line at a time, from the terminal, a script, a
// web page or a test. Lines that act on the host run on the host's thread (console_commands.h);
// the steps of a scenario run on the caller's thread while the host keeps serving:
//   wait <duration> driver <device>      until an infodriver has registered for the device
//   wait <duration> trace <pattern>      until a trace line matches (a regular expression)
//   wait <duration> message <pattern>    until the driver sends a client-message line that matches
//   expect answer <number>               the driver's answer to the last message sent to it
//   expect slot <device> <index> <value> the value the host holds for the slot
//   expect quiet <duration> <pattern>    no trace line matches for that long
//   sleep <duration>                     e.g. 500ms, 2s
// Waits and quiet look at what the trace said since the last command that acted on the host
// (after the line a previous wait matched), so that a step sees its command's effects only.
// Every step ends with a verdict; a failed one says what it expected and what arrived.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "console_commands.h"
#include "host_thread.h"
#include "trace_log.h"

namespace console {

struct SessionSettings {
  CommandSettings commands;
  // How long a line that sends to a driver may take before it counts as failed.
  std::chrono::milliseconds sendTimeout{10000};
  // Each trace entry as it happens ("received IDRV_SET_SLOT ..."), on the host's thread.
  std::function<void(const std::string& line)> traceLine;
  // After each line that acted on the host, on the caller's thread: e.g. to let the thread of
  // in-process drivers dispatch what the line queued.
  std::function<void()> afterCommand;
};

class Session {
 public:
  // Takes the host's trace listener (SessionSettings::traceLine passes each line on), and
  // begins its log with what the trace has kept so far.
  Session(host::HostThread& hostThread, SessionSettings settings);
  // Stops listening to the host's trace.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one line on the calling thread, which must not be the host's, and writes what it did
  // and each step's verdict to `out`.
  Result run(const std::string& line, std::ostream& out);

  // What the trace has said in this session, also for checks of one's own.
  TraceLog& log() { return log_; }
  // Where the next wait begins to look.
  std::size_t cursor() const { return cursor_; }
  void setCursor(std::size_t cursor) { cursor_ = cursor; }

  int stepsHeld() const { return held_; }
  int stepsFailed() const { return failed_; }
  int linesRejected() const { return rejected_; }
  // False once a send to a driver has not come back in time: the host's thread is still
  // waiting in it, and no further line can act on the host.
  bool hostResponsive() const;

 private:
  class HostWorker;
  Result onHost(const std::string& line, std::ostream& out);
  Result step(const std::string& line, std::ostream& out);

  host::HostThread& hostThread_;
  SessionSettings settings_;
  TraceLog log_;
  std::size_t cursor_ = 0;
  std::optional<long long> lastAnswer_;
  int held_ = 0;
  int failed_ = 0;
  int rejected_ = 0;
  std::unique_ptr<HostWorker> worker_;
};

// Every command and step with its arguments, for help and --help.
std::string sessionHelp();

}  // namespace console
