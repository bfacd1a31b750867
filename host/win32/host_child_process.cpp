#include "host_child_process.h"

#include <utility>

namespace host {
namespace {

std::string besideThisProgram(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.erase(folder.find_last_of('\\') + 1) + name;
}

}  // namespace

HostChildProcess::HostChildProcess(const std::string& arguments)
    : HostChildProcess(besideThisProgram("zelt-host.exe"), arguments) {}

HostChildProcess::HostChildProcess(const std::string& program, const std::string& arguments) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, childOutput = nullptr;
  CreatePipe(&childInput, &input_, &inheritable, 0);
  CreatePipe(&output_, &childOutput, &inheritable, 0);
  // Only the child's ends are inherited, so the pipes end when either side closes its own.
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  auto commandLine = "\"" + program + "\" " + arguments;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process_)) {
    process_ = {};
  }
  CloseHandle(childInput);
  CloseHandle(childOutput);
}

HostChildProcess::~HostChildProcess() {
  closeInput();
  if (process_.hProcess) {
    endsWithin(std::chrono::seconds(10));
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  CloseHandle(output_);
}

bool HostChildProcess::endsWithin(std::chrono::milliseconds limit) {
  return !process_.hProcess ||
         WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

void HostChildProcess::kill() {
  if (!process_.hProcess) return;
  TerminateProcess(process_.hProcess, 1);
  WaitForSingleObject(process_.hProcess, INFINITE);
}

void HostChildProcess::write(const std::string& line) {
  if (!input_) return;
  const auto text = line + "\n";
  DWORD written = 0;
  WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void HostChildProcess::closeInput() {
  if (input_) CloseHandle(std::exchange(input_, nullptr));
}

// Reads in blocks, as a byte at a time costs a call into the system per byte.
std::string HostChildProcess::readLine() {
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

}  // namespace host
