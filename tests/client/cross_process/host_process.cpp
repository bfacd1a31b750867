#include "host_process.h"

#include <cstdlib>
#include <utility>

#include "installed_libraries.h"

namespace client::testing {

HostProcess::HostProcess(const std::string& devices) : process_(withLibraryFiles(devices)) {
  const auto ready = process_.readLine();
  if (ready.rfind("window 0x", 0) == 0) {
    window_ =
        reinterpret_cast<platform::WindowHandle>(std::strtoul(ready.c_str() + 9, nullptr, 16));
  }
}

// This process is a driver beside the host: it loads the host's own libraries, as in the field.
std::string HostProcess::withLibraryFiles(const std::string& devices) {
  host::useHostLibraryFiles();
  return devices;
}

HostProcess::~HostProcess() {
  if (!stopped_) stop();
}

void HostProcess::command(const std::string& line) { process_.write(line); }

// The host answers a line it does not know with its rejection once it has carried out every
// line before it, so that answer marks the command as applied.
void HostProcess::configure(const std::string& line) {
  command(line);
  command("applied?");
  for (auto read = process_.readLine(); !read.empty(); read = process_.readLine()) {
    if (read == R"(rejected applied?: unknown command "applied?" (try "help"))") return;
    pending_.push_back(read);
  }
}

std::vector<std::string> HostProcess::stop() {
  stopped_ = true;
  command("quit");
  process_.closeInput();
  auto lines = std::exchange(pending_, {});
  for (auto line = process_.readLine(); !line.empty(); line = process_.readLine()) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace client::testing
