// The world of one lookup case: the four environment variables, c:\zelt_config.ini and a
// directory for the settings files, all the case's own and put back as they were when the case
// ends (OwnConfiguration).
//
// In the values of a case '@' stands for that directory, so that the same table names real
// places on every target: "@\cfg" is the directory's cfg folder.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "own_configuration.h"
#include "platform.h"
#include "scratch_directory.h"

namespace config::testing {

using MaybeText = std::optional<std::string>;

// Nothing means undefined. WINDIR points into the case's directory unless a case says
// otherwise, so that no case reads the system's own Windows directory.
struct Variables {
  MaybeText ccRoot = std::nullopt;
  MaybeText ccSystem = std::nullopt;
  MaybeText ccWorkstation = std::nullopt;
  MaybeText windir = "@\\windows";
};

// One key of a settings file; the file is named relative to the case's directory.
struct Setting {
  const char* file;
  const char* section;
  const char* key;
  const char* value;
};

// Writes a file with exactly this content, or removes it given nothing.
inline void replaceFile(const std::string& file, const MaybeText& content) {
  if (content) {
    platform::testing::writeText(file, *content);
  } else {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

inline MaybeText fileContent(const std::string& file) {
  if (!std::filesystem::exists(file)) return std::nullopt;
  return platform::testing::readText(file);
}

// The content of a c:\zelt_config.ini that holds the ConfigPath setting.
inline MaybeText configPath(const std::string& value) {
  return "[Config]\r\nConfigPath=" + value + "\r\n";
}

class ConfigCase {
 public:
  // Nothing as the content of c:\zelt_config.ini means no such file.
  ConfigCase(const Variables& variables, const MaybeText& configFile) {
    const std::array<std::pair<const char*, MaybeText>, 4> values = {{
        {"CC_ROOT", variables.ccRoot},
        {"CC_SYSTEM", variables.ccSystem},
        {"CC_WORKSTATION", variables.ccWorkstation},
        {"WINDIR", variables.windir},
    }};
    for (const auto& [name, value] : values) platform::setEnvironmentVariable(name, expand(value));
    replaceFile(world_.configFile(), expand(configFile));
  }
  ConfigCase(const ConfigCase&) = delete;
  ConfigCase& operator=(const ConfigCase&) = delete;

  MaybeText expand(MaybeText value) const {
    if (!value) return value;
    const auto directory = world_.directory().string();
    for (auto at = value->find('@'); at != std::string::npos;
         at = value->find('@', at + directory.size())) {
      value->replace(at, 1, directory);
    }
    return value;
  }

  // The file as this process opens it directly: both targets take '/' between directories.
  std::filesystem::path file(std::string relative) const {
    for (auto& c : relative) c = c == '\\' ? '/' : c;
    return world_.directory() / relative;
  }

  void write(const std::vector<Setting>& settings) const {
    for (const auto& setting : settings) {
      const auto path = file(setting.file);
      std::filesystem::create_directories(path.parent_path());
      const auto before = fileContent(path.string()).value_or("");
      replaceFile(path.string(), before + "[" + setting.section + "]\r\n" + setting.key + "=" +
                                     setting.value + "\r\n");
    }
  }

 private:
  support::testing::OwnConfiguration world_;
};

}  // namespace config::testing
