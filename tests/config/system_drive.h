// Drive c as the settings lookups see it, made safe for a test to change. On POSIX the drive is
// pointed at a directory of the test's own for as long as the object lives; on Windows
// c:\zelt_config.ini is the system's real file, so what it held, or that it was absent, is put
// back afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "scratch_directory.h"

namespace config::testing {

class SystemDrive {
 public:
  SystemDrive();
  ~SystemDrive();
  SystemDrive(const SystemDrive&) = delete;
  SystemDrive& operator=(const SystemDrive&) = delete;

  // c:\zelt_config.ini as this process opens it directly.
  std::string configFile() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Writes a file with exactly this content, or removes it given nothing.
inline void replaceFile(const std::string& file, const std::optional<std::string>& content) {
  if (content) {
    platform::testing::writeText(file, *content);
  } else {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

inline std::optional<std::string> fileContent(const std::string& file) {
  if (!std::filesystem::exists(file)) return std::nullopt;
  return platform::testing::readText(file);
}

}  // namespace config::testing
