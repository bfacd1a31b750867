#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <utility>

namespace host {

std::string besideThisProgram(const std::string& name) {
  char path[PATH_MAX] = {};
  const auto length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string folder(path, length > 0 ? static_cast<std::size_t>(length) : 0);
  return folder.erase(folder.find_last_of('/') + 1) + name;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const ChildOptions& options) {
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  if (::pipe2(toChild, O_CLOEXEC) != 0) return;
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return;
  }
  // Everything the child needs is made before the fork: after it, only calls that are safe
  // in a child of a threaded process.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** at = environ; *at; ++at) {
    const std::string entry(*at);
    const auto name = entry.substr(0, entry.find('='));
    if (!options.environment.count(name)) environment.push_back(entry);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) environment.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    if (options.errorsToOutput) ::dup2(fromChild[1], STDERR_FILENO);
    if (options.user && (::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) {
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
  if (pid_ < 0) {
    closeInput();
    ::close(std::exchange(output_, -1));
  }
}

ChildProcess::~ChildProcess() {
  closeInput();
  if (!endsWithin(std::chrono::seconds(10))) kill();
  if (output_ >= 0) ::close(output_);
}

void ChildProcess::write(const std::string& line) {
  if (input_ < 0) return;
  const auto text = line + "\n";
  // A child that has gone must not end this process with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  [[maybe_unused]] const auto written = ::write(input_, text.data(), text.size());
}

void ChildProcess::closeInput() {
  if (input_ >= 0) ::close(std::exchange(input_, -1));
}

std::string ChildProcess::readLine() {
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      auto line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char block[4096];
    const auto got = output_ >= 0 ? ::read(output_, block, sizeof block) : 0;
    if (got <= 0) return std::exchange(pending_, {});
    pending_.append(block, static_cast<std::size_t>(got));
  }
}

void ChildProcess::kill() {
  if (pid_ <= 0 || reaped_) return;
  ::kill(pid_, SIGKILL);
  wait();
}

bool ChildProcess::endsWithin(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reaped_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  if (!reaped_) {
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  return status_;
}

}  // namespace host
