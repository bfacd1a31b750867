#include "own_configuration.h"

#include "platform.h"

namespace support::testing {
namespace {

constexpr const char* clearedVariables[] = {"CC_ROOT", "CC_SYSTEM", "CC_WORKSTATION"};
constexpr const char windowsVariable[] = "WINDIR";
constexpr int mostSpellings = 16;

// Windows reads WINDIR and windir as one variable, but an environment handed over from POSIX,
// as Wine hands it to a Windows program, can hold both: removing one uncovers the next.
void removeEverySpelling(const char* name) {
  for (int i = 0; i < mostSpellings && platform::environmentVariable(name); ++i) {
    platform::setEnvironmentVariable(name, std::nullopt);
  }
}

}  // namespace

OwnConfiguration::OwnConfiguration() {
  std::filesystem::create_directory(windowsDirectory());
  for (const char* name : clearedVariables) {
    savedVariables_.emplace_back(name, platform::environmentVariable(name));
    removeEverySpelling(name);
  }
  savedVariables_.emplace_back(windowsVariable, platform::environmentVariable(windowsVariable));
  removeEverySpelling(windowsVariable);
  platform::setEnvironmentVariable(windowsVariable, windowsDirectory());
}

OwnConfiguration::~OwnConfiguration() {
  for (const auto& [name, value] : savedVariables_) platform::setEnvironmentVariable(name, value);
}

std::string OwnConfiguration::windowsDirectory() const { return directory_.file("windows"); }

}  // namespace support::testing
