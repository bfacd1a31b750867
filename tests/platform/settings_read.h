// Reading one setting of a file whose content a test gives byte for byte.
#pragma once

#include <string>

#include "platform.h"

namespace platform::testing {

inline constexpr char defaultSetting[] = "(default)";

// What privateProfileString copies, with defaultSetting as the default.
inline std::string readSetting(const std::string& file, const char* section, const char* key) {
  char buffer[64];
  const auto copied =
      privateProfileString(section, key, defaultSetting, buffer, sizeof buffer, file.c_str());
  return std::string(buffer, copied);
}

}  // namespace platform::testing
