#include "package_program.h"

#include <sstream>
#include <vector>

#include "child_process.h"

namespace package::testing {
namespace {

std::vector<std::string> words(const std::string& arguments) {
  std::istringstream in(arguments);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

}  // namespace

struct PackageProgram::Process {
  host::ChildProcess child;
};

PackageProgram::PackageProgram(const std::string& path, const std::string& arguments)
    : process_(new Process{{path, words(arguments)}}) {}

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
