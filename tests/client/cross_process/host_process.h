// zelt-host started from a test: its standard input takes commands, its standard output
// gives its window and, line by line, its trace.
#pragma once

#include <string>
#include <vector>

#include "host_child_process.h"
#include "platform.h"

namespace client::testing {

class HostProcess {
 public:
  explicit HostProcess(const std::string& devices);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  platform::WindowHandle window() const { return window_; }
  void command(const std::string& line);
  // A command that changes only the host's own answers, waited for until the host has applied
  // it. Not for commands that send to a client of this thread, which could then not answer.
  void configure(const std::string& line);
  // Ends the process and returns every line it printed after its window line.
  std::vector<std::string> stop();

 private:
  static std::string withLibraryFiles(const std::string& devices);

  host::HostChildProcess process_;
  bool stopped_ = false;
  platform::WindowHandle window_ = nullptr;
  // Lines read while waiting for a command to be applied, for stop() to return in order.
  std::vector<std::string> pending_;
};

}  // namespace client::testing
