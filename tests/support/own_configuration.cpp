#include "own_configuration.h"

#include "platform.h"

namespace support::testing {
namespace {

constexpr const char* clearedVariables[] = {"CC_ROOT", "CC_SYSTEM", "CC_WORKSTATION"};
constexpr const char windowsVariable[] = "WINDIR";

}  // namespace

OwnConfiguration::OwnConfiguration() {
  std::filesystem::create_directory(windowsDirectory());
  for (const char* name : clearedVariables) {
    savedVariables_.emplace_back(name, platform::environmentVariable(name));
    platform::setEnvironmentVariable(name, std::nullopt);
  }
  savedVariables_.emplace_back(windowsVariable, platform::environmentVariable(windowsVariable));
  platform::setEnvironmentVariable(windowsVariable, windowsDirectory());
}

OwnConfiguration::~OwnConfiguration() {
  for (const auto& [name, value] : savedVariables_) platform::setEnvironmentVariable(name, value);
}

std::string OwnConfiguration::windowsDirectory() const { return directory_.file("windows"); }

}  // namespace support::testing
