// The process environment with its names compared without regard to case, as Windows compares
// them: "windir" and "WINDIR" are one variable, and so are "ORCENVÉ" and "orcenvé", each name
// read in the process's ANSI code page and upper-cased by the system's table. A POSIX environment
// may still hold several spellings of one name, inherited from a parent; the one spelt as asked
// wins, otherwise the first in the environment's order.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform.h"
#include "text_conversion.h"
#include "upper_case.h"

extern char** environ;

namespace platform {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool sameName(std::string_view left, std::string_view right) {
  if (isAscii(left) && isAscii(right)) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  }
  return posix::equalWithoutCase(posix::toUtf16(codePage::processAnsi, left),
                                 posix::toUtf16(codePage::processAnsi, right));
}

struct Variable {
  std::string_view name;
  const char* value;
};

Variable split(const char* entry) {
  const char* equals = std::strchr(entry, '=');
  if (!equals) return {entry, nullptr};
  return {std::string_view(entry, static_cast<std::size_t>(equals - entry)), equals + 1};
}

// Each spelling of the name that the environment holds.
std::vector<std::string> spellingsOf(std::string_view name) {
  std::vector<std::string> spellings;
  for (char** entry = environ; entry && *entry; ++entry) {
    const auto variable = split(*entry);
    if (variable.value && sameName(variable.name, name)) spellings.emplace_back(variable.name);
  }
  return spellings;
}

}  // namespace

std::optional<std::string> environmentVariable(const char* name) {
  if (const char* exact = std::getenv(name)) return std::string(exact);
  for (char** entry = environ; entry && *entry; ++entry) {
    const auto variable = split(*entry);
    if (variable.value && sameName(variable.name, name)) return std::string(variable.value);
  }
  return std::nullopt;
}

// Every other spelling goes first, so that the variable is one again, under the name given.
void setEnvironmentVariable(const char* name, const std::optional<std::string>& value) {
  for (const auto& spelling : spellingsOf(name)) unsetenv(spelling.c_str());
  if (value) setenv(name, value->c_str(), 1);
}

}  // namespace platform
