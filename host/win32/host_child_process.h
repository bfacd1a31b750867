// zelt-host.exe started by another program of ours, beside it, with its standard input and
// output on pipes the starting program holds: how tests and the demo put a host in a process
// of its own.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace host {

class HostChildProcess {
 public:
  explicit HostChildProcess(const std::string& arguments);
  // Another program, named by its path, such as an installed zelt-console.exe.
  HostChildProcess(const std::string& program, const std::string& arguments);
  // Closes whatever pipe ends are still open and waits a while for the process to end.
  ~HostChildProcess();
  HostChildProcess(const HostChildProcess&) = delete;
  HostChildProcess& operator=(const HostChildProcess&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  void write(const std::string& line);
  // Its input ends: the host reads no further command.
  void closeInput();
  // The next line of its output without its line end; empty once the output has ended.
  std::string readLine();
  // Waits up to `limit` for the process to end by itself; true once it has ended.
  bool endsWithin(std::chrono::milliseconds limit);
  // Ends the process at once, and waits until it is gone.
  void kill();

 private:
  PROCESS_INFORMATION process_{};
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::string pending_;  // read from the output, not yet a whole line
};

}  // namespace host
