// Where this machine's settings files are, and which workstation number it has. Every call reads
// the environment and the settings files afresh and keeps nothing, so a change takes effect at
// the next call; nothing is reported and nothing thrown: whatever is missing gives the default.
// A call looks the root up once and reads each settings file at most once, building the paths
// on the stack.
#pragma once

#include <cstdint>
#include <string>

class ccConfig {
 public:
  ccConfig() = delete;

  // CC_ROOT\CC_SYSTEM\config in the environment layout; otherwise the ConfigPath setting of
  // c:\zelt_config.ini; otherwise WINDIR, or an empty text when that is not defined either.
  // Separators are taken as they stand: none is added or removed.
  static std::string configRoot();
  // CC_ROOT and CC_SYSTEM are both defined and non-empty.
  static bool usesEnvironmentRoot();
  // The root comes from a non-empty ConfigPath setting.
  static bool usesConfigPathSetting();
  // The number under the key of a settings file named relative to the configuration root. With
  // writeDefault, a value read that equals the default is written back to the file, which
  // creates the key when it was absent.
  static std::int32_t profileInt(const std::string& file, const std::string& section,
                                 const std::string& key, std::int32_t defaultValue,
                                 bool writeDefault);
  // This machine's workstation number, 0 when none is found. Not range-checked: callers do that.
  static std::int32_t workstationNumber();
};
