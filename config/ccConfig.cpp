#include "ccConfig.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "platform.h"

// Identifies the component inside the built library. Nothing reads it: the attribute keeps the
// compiler from dropping it, and sharing the object file with the lookups keeps it in every
// binary that links them, where a file of its own would be left out of the link.
[[gnu::used]] extern const char ccConfigSignature[] =
    "ZELT_SIG name=ccConfig,type=LIB,version=1.0.12.0,date=2026-12-18,author=ZeltInfodriver "
    "team,build=1";

namespace {

constexpr const char* configPathFile = "c:\\zelt_config.ini";
// The root may be as long as a Windows path, MAX_PATH less its terminator; the test for whether
// the setting is there at all reads less of it, which is enough to see that it is not empty.
constexpr unsigned configRootSize = 260;
constexpr unsigned configPathTestSize = 256;

bool definedAndNotEmpty(const std::optional<std::string>& value) {
  return value && !value->empty();
}

// CC_ROOT\CC_SYSTEM\config, when both are there. Each variable is read once, so that the test
// and the value cannot disagree.
std::optional<std::string> environmentRoot() {
  const auto root = platform::environmentVariable("CC_ROOT");
  if (!definedAndNotEmpty(root)) return std::nullopt;
  const auto system = platform::environmentVariable("CC_SYSTEM");
  if (!definedAndNotEmpty(system)) return std::nullopt;
  return *root + '\\' + *system + "\\config";
}

std::string configPathSetting(unsigned size) {
  char value[configRootSize];
  platform::privateProfileString("Config", "ConfigPath", "", value, size, configPathFile);
  return value;
}

// The decimal number at the start of a text, as atoi reads it, except that a number beyond the
// 32-bit range gives the nearest limit: atoi's result there is undefined, and the two targets'
// libraries differ.
std::int32_t leadingInteger(const std::string& text) {
  const long long number = std::strtoll(text.c_str(), nullptr, 10);
  constexpr long long lowest = std::numeric_limits<std::int32_t>::min();
  constexpr long long highest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(number < lowest ? lowest : number > highest ? highest : number);
}

}  // namespace

bool ccConfig::usesEnvironmentRoot() { return environmentRoot().has_value(); }

bool ccConfig::usesConfigPathSetting() {
  const auto setting = configPathSetting(configPathTestSize);
  return !usesEnvironmentRoot() && !setting.empty();
}

std::string ccConfig::configRoot() {
  if (auto root = environmentRoot()) return *std::move(root);
  if (usesConfigPathSetting()) return configPathSetting(configRootSize);
  return platform::environmentVariable("WINDIR").value_or("");
}

std::int32_t ccConfig::profileInt(const std::string& file, const std::string& section,
                                  const std::string& key, std::int32_t defaultValue,
                                  bool writeDefault) {
  const auto path = configRoot() + '\\' + file;
  const auto value = static_cast<std::int32_t>(
      platform::privateProfileInt(section.c_str(), key.c_str(), defaultValue, path.c_str()));
  if (writeDefault && value == defaultValue) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRId32, defaultValue);
    platform::writePrivateProfileString(section.c_str(), key.c_str(), text, path.c_str());
  }
  return value;
}

std::int32_t ccConfig::workstationNumber() {
  if (usesEnvironmentRoot()) {
    // Any defined value overrides the files, an empty one too, which gives 0.
    if (const auto override = platform::environmentVariable("CC_WORKSTATION")) {
      return leadingInteger(*override);
    }
    // The root already ends in \config and the name starts with config\ again: this file has
    // always been looked for under config\config\, and that is where installations keep it.
    if (const auto number =
            profileInt("config\\system\\zelt_system.ini", "Network", "Workstation", 0, false)) {
      return number;
    }
  }
  if (const auto number = profileInt("pivo.ini", "Network", "Workstation", 0, false)) {
    return number;
  }
  return profileInt("mirnat.ini", "System", "Workstation", 0, false);
}
