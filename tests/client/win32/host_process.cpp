#include "host_process.h"

#include <cstdlib>
#include <utility>

namespace client::testing {
namespace {

std::string besideThisExecutable(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.erase(folder.find_last_of('\\') + 1) + name;
}

}  // namespace

HostProcess::HostProcess(const std::string& devices) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, childOutput = nullptr;
  CreatePipe(&childInput, &input_, &inheritable, 0);
  CreatePipe(&output_, &childOutput, &inheritable, 0);
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string commandLine = "\"" + besideThisExecutable("zelt-host.exe") + "\" " + devices;
  CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                 &process_);
  CloseHandle(childInput);
  CloseHandle(childOutput);

  const auto ready = readLine();
  if (ready.rfind("window 0x", 0) == 0) {
    window_ =
        reinterpret_cast<platform::WindowHandle>(std::strtoul(ready.c_str() + 9, nullptr, 16));
  }
}

HostProcess::~HostProcess() {
  if (input_) stop();
  CloseHandle(output_);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

void HostProcess::command(const std::string& line) {
  const auto text = line + "\n";
  DWORD written = 0;
  WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The host answers a line it does not know with "rejected <line>" once it has carried out every
// line before it, so that answer marks the command as applied.
void HostProcess::configure(const std::string& line) {
  constexpr const char* marker = "applied?";
  command(line);
  command(marker);
  for (auto read = readLine(); !read.empty(); read = readLine()) {
    if (read == std::string("rejected ") + marker) return;
    pending_.push_back(read);
  }
}

std::vector<std::string> HostProcess::stop() {
  command("quit");
  CloseHandle(std::exchange(input_, nullptr));
  auto lines = std::exchange(pending_, {});
  for (auto line = readLine(); !line.empty(); line = readLine()) lines.push_back(line);
  WaitForSingleObject(process_.hProcess, 10000);
  return lines;
}

std::string HostProcess::readLine() {
  std::string line;
  char c = 0;
  DWORD read = 0;
  while (ReadFile(output_, &c, 1, &read, nullptr) && read == 1 && c != '\n') {
    if (c != '\r') line += c;
  }
  return line;
}

}  // namespace client::testing
