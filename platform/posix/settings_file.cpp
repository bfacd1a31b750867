// Settings files read and written as Windows does it. A write changes or adds one line and
// keeps every other line of the file byte for byte, and it reaches the disk through a new file
// renamed over the old one, so a failure at any point leaves the previous file whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform.h"
#include "stand_in.h"

namespace platform {
namespace {

// New lines are written as Windows writes them, whatever the file uses elsewhere.
constexpr std::string_view newLine = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimBlanks(std::string_view text) {
  text = withoutLeadingBlanks(text);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool sameName(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// A value enclosed in a pair of the same quotation marks, single or double, is read without
// them.
std::string_view withoutQuotes(std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

// The default loses the spaces at its end, not the ones at its start.
std::string_view trimDefault(const char* defaultValue) {
  std::string_view text = defaultValue ? defaultValue : "";
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

unsigned copyCut(std::string_view text, char* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  const auto count = static_cast<unsigned>(std::min<std::size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return count;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int lower = std::tolower(static_cast<unsigned char>(c));
  return lower >= 'a' && lower <= 'z' ? lower - 'a' + 10 : -1;
}

// The number at the start of a value, read as the system's own string-to-integer routine reads
// it: anything up to a space is skipped, then an optional sign, then "0x", "0o" or "0b" (lower
// case only) for hexadecimal, octal or binary, decimal otherwise, even with a leading zero. The
// digits end at the first character that is not one; the sum wraps at 32 bits.
unsigned parseNumber(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0') {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : text[1] == 'b' ? 2 : 10;
    if (base != 10) text.remove_prefix(2);
  }
  std::uint32_t total = 0;
  for (const char c : text) {
    const int digit = digitValue(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
    total = total * base + static_cast<unsigned>(digit);
  }
  return negative ? 0u - total : total;
}

// What one line of a settings file says.
struct Entry {
  enum class Kind { sectionHeader, keyValue, other };
  Kind kind = Kind::other;
  std::string_view name;
  std::string_view value;
};

Entry parseLine(std::string_view line) {
  const auto text = trimBlanks(line);
  if (text.starts_with('[')) {
    const auto name = text.substr(1, text.find(']') - 1);
    return {Entry::Kind::sectionHeader, trimBlanks(name), {}};
  }
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return {};
  return {Entry::Kind::keyValue, trimBlanks(text.substr(0, equals)),
          trimBlanks(text.substr(equals + 1))};
}

// The file as lines that keep their own endings, so that whatever is not changed is written
// back exactly as it was read.
class SettingsText {
 public:
  explicit SettingsText(std::string_view content) {
    while (!content.empty()) {
      const auto end = content.find('\n');
      const auto next = end == std::string_view::npos ? content.size() : end + 1;
      auto text = content.substr(0, next);
      auto ending = text.ends_with("\r\n") ? 2u : text.ends_with('\n') ? 1u : 0u;
      lines_.push_back({std::string(text.substr(0, text.size() - ending)),
                        std::string(text.substr(text.size() - ending))});
      content.remove_prefix(next);
    }
  }

  // Only the first section of a name counts, and in it only the first entry of a key.
  std::optional<std::string> value(std::string_view section, std::string_view key) const {
    const auto header = findSection(section);
    if (!header) return std::nullopt;
    const auto entry = findKey(*header, key);
    if (!entry) return std::nullopt;
    return std::string(parseLine(lines_[*entry].text).value);
  }

  void set(std::string_view section, std::string_view key, std::string_view value) {
    const auto header = findSection(section);
    if (!header) {
      insert(lines_.size(), "[" + std::string(section) + "]");
      insert(lines_.size(), std::string(key) + "=" + std::string(value));
      return;
    }
    if (const auto entry = findKey(*header, key)) {
      auto& line = lines_[*entry].text;
      line = std::string(parseLine(line).name) + "=" + std::string(value);
      return;
    }
    insert(lastLineOf(*header) + 1, std::string(key) + "=" + std::string(value));
  }

  std::string content() const {
    std::string joined;
    for (const auto& line : lines_) joined += line.text + line.ending;
    return joined;
  }

 private:
  struct Line {
    std::string text;
    std::string ending;
  };

  bool isHeader(std::size_t index) const {
    return parseLine(lines_[index].text).kind == Entry::Kind::sectionHeader;
  }

  std::optional<std::size_t> findSection(std::string_view name) const {
    for (std::size_t index = 0; index < lines_.size(); ++index) {
      const auto entry = parseLine(lines_[index].text);
      if (entry.kind == Entry::Kind::sectionHeader && sameName(entry.name, name)) return index;
    }
    return std::nullopt;
  }

  std::size_t sectionEnd(std::size_t header) const {
    auto index = header + 1;
    while (index < lines_.size() && !isHeader(index)) ++index;
    return index;
  }

  std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const {
    const auto end = sectionEnd(header);
    for (auto index = header + 1; index < end; ++index) {
      const auto entry = parseLine(lines_[index].text);
      if (entry.kind == Entry::Kind::keyValue && sameName(entry.name, key)) return index;
    }
    return std::nullopt;
  }

  // A new key goes after the last line of its section that is not blank, so that the blank
  // lines that set off the next section stay in front of it.
  std::size_t lastLineOf(std::size_t header) const {
    auto last = sectionEnd(header) - 1;
    while (last > header && trimBlanks(lines_[last].text).empty()) --last;
    return last;
  }

  void insert(std::size_t index, std::string text) {
    if (index > 0 && lines_[index - 1].ending.empty()) lines_[index - 1].ending = newLine;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                  {std::move(text), std::string(newLine)});
  }

  std::vector<Line> lines_;
};

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::optional<std::string> lookUp(const char* section, const char* key, const char* file) {
  if (!section || !key || !file) return std::nullopt;
  const auto content = readFile(posix::posixPath(file));
  if (!content) return std::nullopt;
  return SettingsText(*content).value(trimBlanks(section), trimBlanks(key));
}

bool writeAll(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const auto written = ::write(descriptor, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A new file beside the target, created with the permissions a new file gets (or, when it
// replaces one, those of the file it replaces).
int createSibling(const std::string& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    name = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
}

bool keepPermissions(int descriptor, const std::string& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return errno == ENOENT;
  return ::fchmod(descriptor, status.st_mode & 07777) == 0;
}

bool replaceFile(const std::string& target, std::string_view content) {
  std::string sibling;
  const int descriptor = createSibling(target, sibling);
  if (descriptor < 0) return false;
  bool done = keepPermissions(descriptor, target) && writeAll(descriptor, content) &&
              ::fsync(descriptor) == 0;
  done = ::close(descriptor) == 0 && done;
  done = done && ::rename(sibling.c_str(), target.c_str()) == 0;
  if (!done) ::unlink(sibling.c_str());
  return done;
}

// A settings file reached through a symbolic link is changed where the link points.
std::string resolvedTarget(const std::string& path) {
  std::error_code error;
  const auto target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

}  // namespace

unsigned privateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, unsigned size, const char* file) {
  const auto value = lookUp(section, key, file);
  return copyCut(withoutQuotes(value ? std::string_view(*value) : trimDefault(defaultValue)),
                 buffer, size);
}

unsigned privateProfileInt(const char* section, const char* key, int defaultValue,
                           const char* file) {
  const auto value = lookUp(section, key, file);
  const auto text = value ? withoutQuotes(*value) : std::string_view();
  return text.empty() ? static_cast<unsigned>(defaultValue) : parseNumber(text);
}

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (!section || !key || !value || !file) return false;
  static std::mutex writing;
  std::lock_guard lock(writing);
  const auto target = resolvedTarget(posix::posixPath(file));
  auto content = readFile(target);
  std::error_code error;
  if (!content && std::filesystem::exists(target, error)) return false;
  SettingsText text(content ? *content : std::string());
  // The system drops the blanks in front of a value it writes, not those after it.
  text.set(trimBlanks(section), trimBlanks(key), withoutLeadingBlanks(value));
  return replaceFile(target, text.content());
}

}  // namespace platform
