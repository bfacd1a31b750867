// An installed program started by the package session test, with its standard input and
// output on pipes the test holds.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace package::testing {

class PackageProgram {
 public:
  // `path` as the build names it (a Linux path, also for Windows programs under Wine); the
  // arguments are separated by blanks.
  PackageProgram(const std::string& path, const std::string& arguments);
  ~PackageProgram();
  PackageProgram(const PackageProgram&) = delete;
  PackageProgram& operator=(const PackageProgram&) = delete;

  bool started() const;
  void write(const std::string& line);
  // The next line of its output without its line end; empty once the output has ended.
  std::string readLine();
  // Closes its input, which ends a program that waits for commands, and waits up to `limit`
  // for it to end; a program that has not ended by then is killed, and the answer is false.
  bool endedWithin(std::chrono::milliseconds limit);

 private:
  struct Process;
  std::unique_ptr<Process> process_;
};

}  // namespace package::testing
