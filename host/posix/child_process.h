// A program of ours started as a process of its own, with its standard input and output on
// pipes this process holds: how tests, the demo and the console put a host, or any peer, in
// another process on Linux.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct ChildOptions {
  // Variables set (or, given nothing, removed) in the child's environment.
  std::map<std::string, std::optional<std::string>> environment;
  // Run as this user and group (the caller must be allowed to switch).
  std::optional<uid_t> user;
  // Its standard error goes to the same pipe as its output.
  bool errorsToOutput = false;
};

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options = {});
  // Closes its input and waits a while for it to end, then kills it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void write(const std::string& line);
  void closeInput();
  // The next line of its output without its line end; empty once the output has ended.
  std::string readLine();
  // SIGKILL, and waits until the process is gone.
  void kill();
  // Waits up to `limit` for the process to end by itself; true once it has ended.
  bool endsWithin(std::chrono::milliseconds limit);
  // Waits for the process to end; its exit status, or -1 when it did not end by itself.
  int wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::string pending_;
};

// The path of a program built beside the running one.
std::string besideThisProgram(const std::string& name);

}  // namespace host
