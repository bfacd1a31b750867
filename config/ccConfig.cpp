#include "ccConfig.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "environment_value.h"
#include "path_text.h"
#include "platform.h"

// Identifies the component inside the built library. Nothing reads it: the attribute keeps the
// compiler from dropping it, and sharing the object file with the lookups keeps it in every
// binary that links them, where a file of its own would be left out of the link.
[[gnu::used]] extern const char ccConfigSignature[] =
    "ZELT_SIG name=ccConfig,type=LIB,version=1.0.12.0,date=2026-12-18,author=ZeltInfodriver "
    "team,build=1";

namespace {

using config::PathText;

constexpr const char* configPathFile = "c:\\zelt_config.ini";
// The root may be as long as a Windows path, MAX_PATH less its terminator.
constexpr unsigned configRootSize = 260;

bool definedAndNotEmpty(const config::EnvironmentValue& value) {
  return value.defined() && !value.view().empty();
}

// CC_ROOT, CC_SYSTEM and CC_WORKSTATION, read together in one pass over the environment and
// each once, so that a test and the value it passed cannot disagree. CC_SYSTEM counts only with
// CC_ROOT, and CC_WORKSTATION only in the layout; reading them anyway changes nothing.
class EnvironmentLayout {
 public:
  EnvironmentLayout() {
    static constexpr const char* names[] = {"CC_ROOT", "CC_SYSTEM", "CC_WORKSTATION"};
    config::EnvironmentValue::readTogether(names, values_);
  }
  EnvironmentLayout(const EnvironmentLayout&) = delete;
  EnvironmentLayout& operator=(const EnvironmentLayout&) = delete;

  bool inForce() const {
    return definedAndNotEmpty(values_[root]) && definedAndNotEmpty(values_[system]);
  }
  // Only when in force.
  std::string_view rootText() const { return values_[root].view(); }
  std::string_view systemText() const { return values_[system].view(); }
  const config::EnvironmentValue& workstationOverride() const { return values_[workstation]; }

 private:
  enum Variable { root, system, workstation };
  config::EnvironmentValue values_[3];
};

// The ConfigPath setting, read once: whether it is empty and what it holds come from the same
// read, so a file edited meanwhile cannot make the two disagree.
unsigned readConfigPathSetting(char (&value)[configRootSize]) {
  return platform::privateProfileString("Config", "ConfigPath", "", value, configRootSize,
                                        configPathFile);
}

// The root, looked up once: CC_ROOT\CC_SYSTEM\config in the environment layout, else the
// ConfigPath setting, else WINDIR (empty when that is not defined either).
void appendConfigRoot(PathText& path, const EnvironmentLayout& environment) {
  if (environment.inForce()) {
    path.append(environment.rootText());
    path.append("\\");
    path.append(environment.systemText());
    path.append("\\config");
    return;
  }
  char setting[configRootSize];
  if (const auto length = readConfigPathSetting(setting)) {
    path.append(std::string_view(setting, length));
    return;
  }
  if (const config::EnvironmentValue windowsDirectory("WINDIR"); windowsDirectory.defined()) {
    path.append(windowsDirectory.view());
  }
}

// The settings file named relative to the root whose path `path` holds in its first
// `rootLength` characters.
const char* fileUnderRoot(PathText& path, std::size_t rootLength, const char* file) {
  path.truncate(rootLength);
  path.append("\\");
  path.append(file);
  return path.c_str();
}

std::int32_t readInt(const char* section, const char* key, std::int32_t defaultValue,
                     const char* path) {
  return static_cast<std::int32_t>(platform::privateProfileInt(section, key, defaultValue, path));
}

// The decimal number at the start of a text, as atoi reads it, except that a number beyond the
// 32-bit range gives the nearest limit: atoi's result there is undefined, and the two targets'
// libraries differ.
std::int32_t leadingInteger(const char* text) {
  const long long number = std::strtoll(text, nullptr, 10);
  constexpr long long lowest = std::numeric_limits<std::int32_t>::min();
  constexpr long long highest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(number < lowest ? lowest : number > highest ? highest : number);
}

}  // namespace

bool ccConfig::usesEnvironmentRoot() { return EnvironmentLayout().inForce(); }

bool ccConfig::usesConfigPathSetting() {
  char setting[configRootSize];
  const bool settingGiven = readConfigPathSetting(setting) > 0;
  return !usesEnvironmentRoot() && settingGiven;
}

std::string ccConfig::configRoot() {
  PathText root;
  appendConfigRoot(root, EnvironmentLayout());
  return std::string(root.view());
}

std::int32_t ccConfig::profileInt(const std::string& file, const std::string& section,
                                  const std::string& key, std::int32_t defaultValue,
                                  bool writeDefault) {
  PathText path;
  appendConfigRoot(path, EnvironmentLayout());
  fileUnderRoot(path, path.size(), file.c_str());
  const auto value = readInt(section.c_str(), key.c_str(), defaultValue, path.c_str());
  if (writeDefault && value == defaultValue) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRId32, defaultValue);
    platform::writePrivateProfileString(section.c_str(), key.c_str(), text, path.c_str());
  }
  return value;
}

// The root is looked up once for all the files read, and each file is read once.
std::int32_t ccConfig::workstationNumber() {
  const EnvironmentLayout environment;
  if (environment.inForce()) {
    // Any defined value overrides the files, an empty one too, which gives 0.
    if (const auto& override = environment.workstationOverride(); override.defined()) {
      return leadingInteger(override.c_str());
    }
  }
  PathText path;
  appendConfigRoot(path, environment);
  const auto rootLength = path.size();
  if (environment.inForce()) {
    // The root already ends in \config and the name starts with config\ again: this file has
    // always been looked for under config\config\, and that is where installations keep it.
    if (const auto number =
            readInt("Network", "Workstation", 0,
                    fileUnderRoot(path, rootLength, "config\\system\\zelt_system.ini"))) {
      return number;
    }
  }
  if (const auto number =
          readInt("Network", "Workstation", 0, fileUnderRoot(path, rootLength, "pivo.ini"))) {
    return number;
  }
  return readInt("System", "Workstation", 0, fileUnderRoot(path, rootLength, "mirnat.ini"));
}
