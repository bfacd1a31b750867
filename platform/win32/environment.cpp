// The C runtime's getenv keeps its own copy of the environment and cannot tell a variable set
// to "" at run time from one that is absent, so the variables are read from the system itself.
#include <windows.h>

#include "platform.h"

namespace platform {

// A value that fits the buffer on the stack, as the configuration's short values do, is read
// once and becomes a string of its own length, which allocates nothing when it is short.
std::optional<std::string> environmentVariable(const char* name) {
  char shortValue[256];
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableA(name, shortValue, sizeof shortValue);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  if (length < sizeof shortValue) return std::string(shortValue, length);
  // Too long for the buffer: the length given counts the terminator too. The variable may change
  // between the two reads, so the second is checked as the first was.
  std::string value;
  while (length >= value.size()) {
    value.resize(length);
    SetLastError(ERROR_SUCCESS);
    length = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  }
  value.resize(length);
  return value;
}

void setEnvironmentVariable(const char* name, const std::optional<std::string>& value) {
  SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
}

}  // namespace platform
