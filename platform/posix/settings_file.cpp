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
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "path_mapping.h"
#include "platform.h"
#include "settings_text.h"
#include "stand_in.h"

namespace platform {
namespace {

// The default loses the spaces at its end, not the ones at its start, and never its first
// character: a default of spaces alone comes back as one space.
std::string_view trimDefault(const char* defaultValue) {
  std::string_view text = defaultValue ? defaultValue : "";
  while (text.size() > 1 && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A value enclosed in a pair of the same quotation marks, single or double, is read without
// them.
std::string_view withoutQuotes(std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

unsigned copyCut(std::string_view text, char* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  const auto count = static_cast<unsigned>(std::min<std::size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return count;
}

// Names as Windows lists them: each followed by a NUL, the last by a second one. A list that
// does not fit is cut to two places short of the buffer, where the two NULs go, and the result
// is the size less two; the size a list needs counts its last NUL too.
unsigned copyList(const std::vector<std::string>& names, char* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  std::string list;
  for (const auto& name : names) {
    list += name;
    list += '\0';
  }
  if (list.size() < size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<unsigned>(list.size());
  }
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = buffer[size - 1] = '\0';
  return size - 2;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int lower = std::tolower(static_cast<unsigned char>(c));
  return lower >= 'a' && lower <= 'z' ? lower - 'a' + 10 : -1;
}

// The system reads a number through a buffer of 30 characters: what lies beyond the first 29
// is never seen.
constexpr std::size_t numberTextLength = 29;

// The number at the start of a value, read as the system's own string-to-integer routine reads
// it: anything up to a space is skipped, then an optional sign, then "0x", "0o" or "0b" (lower
// case only) for hexadecimal, octal or binary, decimal otherwise, even with a leading zero. The
// digits end at the first character that is not one; the sum wraps at 32 bits.
unsigned parseNumber(std::string_view text) {
  text = text.substr(0, numberTextLength);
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

// What reading a settings file needs, kept by each thread from read to read: once their storage
// has grown to the thread's paths and files, a read allocates nothing.
struct ReadBuffers {
  std::string path;
  std::string mapped;
  std::string content;  // used up to the length read; its size only grows
  std::string converted;
};

ReadBuffers& readBuffers() {
  thread_local ReadBuffers buffers;
  return buffers;
}

// The file's content, read whole into `buffer`. A read of a regular file that gives less than it
// asked for has reached the end, so a small file takes one read.
std::string_view readOpenFile(int descriptor, std::string& buffer) {
  constexpr std::size_t firstSize = 4096;
  if (buffer.size() < firstSize) buffer.resize(firstSize);
  std::size_t used = 0;
  for (;;) {
    if (used == buffer.size()) buffer.resize(2 * buffer.size());
    const auto wanted = buffer.size() - used;
    const auto got = ::read(descriptor, buffer.data() + used, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < wanted) break;
  }
  ::close(descriptor);
  return std::string_view(buffer.data(), used);
}

int openForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

// None when the file cannot be opened.
std::optional<std::string_view> readFile(const char* path, std::string& buffer) {
  const int descriptor = openForReading(path);
  if (descriptor < 0) return std::nullopt;
  return readOpenFile(descriptor, buffer);
}

// The path as spelt first: when it opens, no part of it needs looking up in its directory. When
// it does not, the parts are looked up, and the file is opened again only if one of them is
// spelt otherwise on disk: a file that is not there is asked for once.
std::optional<std::string_view> readSettings(const char* file) {
  auto& buffers = readBuffers();
  posix::spellPath(file, buffers.path);
  int descriptor = openForReading(buffers.path.c_str());
  if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    posix::mapPath(file, buffers.mapped);
    if (buffers.mapped != buffers.path) descriptor = openForReading(buffers.mapped.c_str());
  }
  if (descriptor < 0) return std::nullopt;
  return readOpenFile(descriptor, buffers.content);
}

// A view into this thread's read buffers, good until its next read.
std::optional<std::string_view> lookUp(const char* section, const char* key, const char* file) {
  if (!section || !key || !file) return std::nullopt;
  const auto content = readSettings(file);
  if (!content) return std::nullopt;
  return posix::settingsValue(*content, section, key, readBuffers().converted);
}

std::vector<std::string> sectionNames(const char* file) {
  const auto content = file ? readSettings(file) : std::nullopt;
  return content ? posix::settingsSections(*content) : std::vector<std::string>();
}

// None when the file or the section is absent or the section has no keys.
std::optional<std::vector<std::string>> keyNames(const char* section, const char* file) {
  const auto content = file ? readSettings(file) : std::nullopt;
  if (!content) return std::nullopt;
  auto names = posix::settingsKeys(*content, section);
  if (!names || names->empty()) return std::nullopt;
  return names;
}

// Without a key the system reads the section's list of key names, so the first of them counts
// as the text of the number. A view into this thread's read buffers.
std::optional<std::string_view> numberText(const char* section, const char* key, const char* file) {
  if (!section || !file) return std::nullopt;
  if (!key) {
    const auto names = keyNames(section, file);
    if (!names) return std::nullopt;
    return readBuffers().converted = names->front();
  }
  const auto value = lookUp(section, key, file);
  if (!value) return std::nullopt;
  return withoutQuotes(*value);
}

// What a write makes of the file's content: the key set, the key removed (no value) or the
// section removed (no key); none when there is nothing to remove.
std::optional<std::string> writtenContent(std::string_view content, const char* section,
                                          const char* key, const char* value) {
  if (!key) return posix::withoutSettingsSection(content, section);
  if (!value) return posix::withoutSettingsKey(content, section, key);
  return posix::withSettingsValue(content, section, key, value);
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
  if (!section) return copyList(sectionNames(file), buffer, size);
  if (!key) {
    if (const auto names = keyNames(section, file)) return copyList(*names, buffer, size);
    return copyCut(withoutQuotes(trimDefault(defaultValue)), buffer, size);
  }
  const auto value = lookUp(section, key, file);
  return copyCut(withoutQuotes(value ? *value : trimDefault(defaultValue)), buffer, size);
}

unsigned privateProfileInt(const char* section, const char* key, int defaultValue,
                           const char* file) {
  const auto text = numberText(section, key, file);
  return !text || text->empty() ? static_cast<unsigned>(defaultValue) : parseNumber(*text);
}

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (!section || !file) return false;
  static std::mutex writing;
  std::lock_guard lock(writing);
  const auto target = resolvedTarget(posix::posixPath(file));
  const auto content = readFile(target.c_str(), readBuffers().content);
  std::error_code error;
  if (!content && std::filesystem::exists(target, error)) return false;
  const auto written = writtenContent(content.value_or(std::string_view()), section, key, value);
  return !written || replaceFile(target, *written);
}

}  // namespace platform
