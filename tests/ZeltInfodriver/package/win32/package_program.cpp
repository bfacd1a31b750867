#include "package_program.h"

#include "host_child_process.h"

namespace package::testing {
namespace {

// Wine shows the machine's root as drive Z:.
std::string windowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (auto& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

}  // namespace

struct PackageProgram::Process {
  host::HostChildProcess child;
};

PackageProgram::PackageProgram(const std::string& path, const std::string& arguments)
    : process_(new Process{{windowsPath(path), arguments}}) {}

PackageProgram::~PackageProgram() = default;

bool PackageProgram::started() const { return process_->child.started(); }
void PackageProgram::write(const std::string& line) { process_->child.write(line); }
std::string PackageProgram::readLine() { return process_->child.readLine(); }

bool PackageProgram::endedWithin(std::chrono::milliseconds limit) {
  process_->child.closeInput();
  if (process_->child.endsWithin(limit)) return true;
  process_->child.kill();
  return false;
}

}  // namespace package::testing
