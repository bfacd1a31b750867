// The C runtime's getenv keeps its own copy of the environment and cannot tell a variable set
// to "" at run time from one that is absent, so the variables are read from the system itself.
#include <windows.h>

#include "platform.h"

namespace platform {

std::optional<std::size_t> environmentVariable(const char* name, char* buffer, std::size_t size) {
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetEnvironmentVariableA(name, buffer, static_cast<DWORD>(size));
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return length;
}

// The system keeps the environment and reads it for each name; there is no pass to share.
void environmentVariables(std::span<EnvironmentRead> reads) {
  for (auto& read : reads) read.length = environmentVariable(read.name, read.buffer, read.size);
}

// A value that fits the buffer on the stack, as the configuration's short values do, is read
// once and becomes a string of its own length, which allocates nothing when it is short. A
// longer one is read again at the length it needs; the variable may change between the reads,
// so each is checked as the first was.
std::optional<std::string> environmentVariable(const char* name) {
  char shortValue[256];
  auto length = environmentVariable(name, shortValue, sizeof shortValue);
  if (!length) return std::nullopt;
  if (*length < sizeof shortValue) return std::string(shortValue, *length);
  std::string value;
  while (*length >= value.size()) {
    value.resize(*length);
    length = environmentVariable(name, value.data(), value.size());
    if (!length) return std::nullopt;
  }
  value.resize(*length);
  return value;
}

void setEnvironmentVariable(const char* name, const std::optional<std::string>& value) {
  SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
}

}  // namespace platform
