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

// As Windows's table has it, whatever locale the C library was given.
unsigned char asciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool sameAsciiLetter(unsigned char a, unsigned char b) { return asciiLower(a) == asciiLower(b); }

const char* valueIfSameName(const char* entry, std::string_view name) {
  const auto variable = split(entry);
  return variable.value && sameName(variable.name, name) ? variable.value : nullptr;
}

// The entry's value when its name is `name`, an ASCII name, without regard to case; null
// otherwise. The name is compared as the entry is walked, so that most entries are told apart at
// their first characters. A character beyond ASCII in the entry's name before any difference
// leaves the comparison to the code page; a difference among ASCII characters, or a name longer
// than the one asked for, cannot be undone by what follows.
const char* valueIfNamedAscii(const char* entry, std::string_view name) {
  for (std::size_t at = 0;; ++at) {
    const auto c = static_cast<unsigned char>(entry[at]);
    if (c == '=') return at == name.size() ? entry + at + 1 : nullptr;
    if (c == '\0') return nullptr;
    if (c >= 0x80) return valueIfSameName(entry, name);
    if (at == name.size() || !sameAsciiLetter(c, static_cast<unsigned char>(name[at]))) {
      return nullptr;
    }
  }
}

const char* valueIfNamed(const char* entry, std::string_view name, bool asciiName) {
  return asciiName ? valueIfNamedAscii(entry, name) : valueIfSameName(entry, name);
}

// The value in the environment itself; null when the variable is not defined.
const char* valueOf(const char* name) {
  if (const char* exact = std::getenv(name)) return exact;
  const std::string_view asked = name;
  const bool asciiName = isAscii(asked);
  for (char** entry = environ; entry && *entry; ++entry) {
    if (const char* value = valueIfNamed(*entry, asked, asciiName)) return value;
  }
  return nullptr;
}

// Copies as GetEnvironmentVariableA fills a buffer.
std::optional<std::size_t> copyValue(const char* value, char* buffer, std::size_t size) {
  if (!value) return std::nullopt;
  const auto length = std::strlen(value);
  if (length >= size) return length + 1;
  std::memcpy(buffer, value, length + 1);
  return length;
}

// The best entry found so far for one ASCII name: one spelt as asked ends the search, as
// getenv's would; otherwise the first spelt otherwise stands.
struct AsciiSearch {
  std::string_view name;
  // Most entries differ from the name at their first character: one comparison tells them apart.
  // One beyond ASCII is left to the whole comparison, which the code page decides.
  unsigned char folded = 0;
  const char* value = nullptr;
  bool exact = false;

  void consider(const char* entry, unsigned char entryFolded) {
    if (exact || (entryFolded < 0x80 && entryFolded != folded)) return;
    const char* found = valueIfNamedAscii(entry, name);
    if (!found) return;
    exact = std::memcmp(entry, name.data(), name.size()) == 0;
    if (exact || !value) value = found;
  }
};

}  // namespace

void environmentVariables(std::span<EnvironmentRead> reads) {
  constexpr std::size_t mostInOnePass = 8;
  AsciiSearch searches[mostInOnePass];
  std::size_t searched = 0;
  for (auto& read : reads) {
    if (searched < mostInOnePass && isAscii(read.name)) {
      auto& search = searches[searched++];
      search.name = read.name;
      search.folded = asciiLower(static_cast<unsigned char>(read.name[0]));
    }
  }
  for (char** entry = environ; searched && entry && *entry; ++entry) {
    const auto folded = asciiLower(static_cast<unsigned char>(**entry));
    for (std::size_t i = 0; i < searched; ++i) searches[i].consider(*entry, folded);
  }
  std::size_t next = 0;
  for (auto& read : reads) {
    const bool inThePass = next < searched && searches[next].name.data() == read.name;
    const char* value = inThePass ? searches[next++].value : valueOf(read.name);
    read.length = copyValue(value, read.buffer, read.size);
  }
}

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = valueOf(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::size_t> environmentVariable(const char* name, char* buffer, std::size_t size) {
  return copyValue(valueOf(name), buffer, size);
}

// Every other spelling goes first, so that the variable is one again, under the name given.
void setEnvironmentVariable(const char* name, const std::optional<std::string>& value) {
  for (const auto& spelling : spellingsOf(name)) unsetenv(spelling.c_str());
  if (value) setenv(name, value->c_str(), 1);
}

}  // namespace platform
