#include "host_child_process.h"

#include <unistd.h>

#include <sstream>
#include <vector>

namespace host {
namespace {

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> found;
  for (std::string word; in >> word;) found.push_back(word);
  return found;
}

}  // namespace

std::string hostProgram() {
  const auto beside = besideThisProgram("zelt-host");
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  return std::string(ZELT_BUILD_PROGRAMS) + "/zelt-host";
}

HostChildProcess::HostChildProcess(const std::string& arguments)
    : process_(hostProgram(), words(arguments)) {}

}  // namespace host
