// zelt-host started by another program of ours, with its standard input and output on pipes
// the starting program holds: how tests and the demo put a host in a process of its own. It is
// looked for beside the starting program, then among the build's programs.
#pragma once

#include <string>

#include "child_process.h"

namespace host {

class HostChildProcess {
 public:
  // The arguments are separated by blanks.
  explicit HostChildProcess(const std::string& arguments);
  HostChildProcess(const HostChildProcess&) = delete;
  HostChildProcess& operator=(const HostChildProcess&) = delete;

  bool started() const { return process_.started(); }
  void write(const std::string& line) { process_.write(line); }
  void closeInput() { process_.closeInput(); }
  std::string readLine() { return process_.readLine(); }
  pid_t pid() const { return process_.pid(); }

 private:
  ChildProcess process_;
};

// Where zelt-host is: beside the running program, else where the build put it.
std::string hostProgram();

}  // namespace host
