// The C runtime's getenv keeps its own copy of the environment and cannot tell a variable set
// to "" at run time from one that is absent, so the variables are read from the system itself.
#include <windows.h>

#include "platform.h"

namespace platform {

std::optional<std::string> environmentVariable(const char* name) {
  std::string value(64, '\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // A buffer that is too small gives the size needed, terminator included; a value that fits
    // gives its length without it.
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

void setEnvironmentVariable(const char* name, const std::optional<std::string>& value) {
  SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
}

}  // namespace platform
