#include "ccConfig.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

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

bool definedAndNotEmpty(const std::optional<std::string>& value) {
  return value && !value->empty();
}

// CC_ROOT and CC_SYSTEM, when both are there. Each variable is read once, so that the test and
// the value cannot disagree.
struct EnvironmentLayout {
  std::string root;
  std::string system;
};

std::optional<EnvironmentLayout> environmentLayout() {
  auto root = platform::environmentVariable("CC_ROOT");
  if (!definedAndNotEmpty(root)) return std::nullopt;
  auto system = platform::environmentVariable("CC_SYSTEM");
  if (!definedAndNotEmpty(system)) return std::nullopt;
  return EnvironmentLayout{*std::move(root), *std::move(system)};
}

// The ConfigPath setting, read once: whether it is empty and what it holds come from the same
// read, so a file edited meanwhile cannot make the two disagree.
unsigned readConfigPathSetting(char (&value)[configRootSize]) {
  return platform::privateProfileString("Config", "ConfigPath", "", value, configRootSize,
                                        configPathFile);
}

// The root, looked up once: CC_ROOT\CC_SYSTEM\config in the environment layout, else the
// ConfigPath setting, else WINDIR (empty when that is not defined either).
void appendConfigRoot(PathText& path, const std::optional<EnvironmentLayout>& environment) {
  if (environment) {
    path.append(environment->root);
    path.append("\\");
    path.append(environment->system);
    path.append("\\config");
    return;
  }
  char setting[configRootSize];
  if (const auto length = readConfigPathSetting(setting)) {
    path.append(std::string_view(setting, length));
    return;
  }
  if (const auto windowsDirectory = platform::environmentVariable("WINDIR")) {
    path.append(*windowsDirectory);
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
std::int32_t leadingInteger(const std::string& text) {
  const long long number = std::strtoll(text.c_str(), nullptr, 10);
  constexpr long long lowest = std::numeric_limits<std::int32_t>::min();
  constexpr long long highest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(number < lowest ? lowest : number > highest ? highest : number);
}

}  // namespace

bool ccConfig::usesEnvironmentRoot() { return environmentLayout().has_value(); }

bool ccConfig::usesConfigPathSetting() {
  char setting[configRootSize];
  const bool settingGiven = readConfigPathSetting(setting) > 0;
  return !usesEnvironmentRoot() && settingGiven;
}

std::string ccConfig::configRoot() {
  PathText root;
  appendConfigRoot(root, environmentLayout());
  return std::string(root.view());
}

std::int32_t ccConfig::profileInt(const std::string& file, const std::string& section,
                                  const std::string& key, std::int32_t defaultValue,
                                  bool writeDefault) {
  PathText path;
  appendConfigRoot(path, environmentLayout());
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
  const auto environment = environmentLayout();
  if (environment) {
    // Any defined value overrides the files, an empty one too, which gives 0.
    if (const auto override = platform::environmentVariable("CC_WORKSTATION")) {
      return leadingInteger(*override);
    }
  }
  PathText path;
  appendConfigRoot(path, environment);
  const auto rootLength = path.size();
  if (environment) {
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
