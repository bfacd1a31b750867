// Windows paths for the settings files, placed in the POSIX file system. Each drive letter has
// a root directory; below it each part of the path names what exists there without regard to
// case, as Windows names files, and a part that does not exist keeps the spelling given.
#include "path_mapping.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "stand_in.h"

namespace platform::posix {
namespace {

constexpr char systemDrive = 'c';
constexpr std::string_view windowsDirectory = "windows";

class DriveRoots {
 public:
  void set(char letter, const std::string& directory) {
    std::lock_guard lock(mutex_);
    roots_[index(letter)] = directory;
  }
  void appendTo(std::string& path, char letter) {
    std::lock_guard lock(mutex_);
    const auto& root = roots_[index(letter)];
    if (root) {
      path += *root;
    } else {
      path += "/var/lib/zelt/drive_";
      path += lower(letter);
    }
  }

 private:
  static char lower(char letter) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  }
  static std::size_t index(char letter) { return static_cast<std::size_t>(lower(letter) - 'a'); }

  std::mutex mutex_;
  std::array<std::optional<std::string>, 26> roots_;
};

DriveRoots& driveRoots() {
  static auto* roots = new DriveRoots;
  return *roots;
}

bool isDriveLetter(char c) {
  const auto lowered = std::tolower(static_cast<unsigned char>(c));
  return lowered >= 'a' && lowered <= 'z';
}

bool hasDrive(std::string_view path) {
  return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':';
}

bool sameName(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Of the entries of the directory that differ from the name only in case, the first in byte
// order; nothing when there is none.
std::optional<std::string> entryLike(const std::string& directory, std::string_view name) {
  std::optional<std::string> found;
  DIR* const folder = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!folder) return found;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view candidate = entry->d_name;
    if (sameName(candidate, name) && (!found || candidate < *found)) found = std::string(candidate);
  }
  ::closedir(folder);
  return found;
}

// Appends to `path`, a directory, the entry that the name means: the one spelt so if there is
// one, otherwise the first in byte order of those that differ only in case, otherwise the name as
// given. False in that last case. A name spelt as on disk, or one that names nothing, allocates
// nothing: the directory is searched under the path itself, cut back to it meanwhile.
bool appendEntry(std::string& path, std::string_view name) {
  const auto directoryLength = path.size();
  const auto appendName = [&](std::string_view spelt) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += spelt;
  };
  appendName(name);
  if (exists(path)) return true;
  path.resize(directoryLength);
  const auto entry = entryLike(path, name);
  appendName(entry ? std::string_view(*entry) : name);
  return entry.has_value();
}

// Appends each part of the rest, which may use either separator, to the root in `path`, looking
// each up in turn. Once a part names nothing, the parts after it cannot exist either and keep
// their spelling; without `lookUp` every part keeps it.
void appendEachPart(std::string& path, std::string_view rest, bool lookUp) {
  bool found = lookUp;
  while (!rest.empty()) {
    const auto end = std::min(rest.find_first_of("\\/"), rest.size());
    const auto part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (part.empty()) continue;
    if (found && part != "." && part != "..") {
      found = appendEntry(path, part);
      continue;
    }
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += part;
  }
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The rest without the separators at its end, cut before its last part; none when it has one part
// only or its last part steps within the path ("." or "..").
std::optional<std::pair<std::string_view, std::string_view>> splitLastPart(std::string_view rest) {
  const auto end = rest.find_last_not_of("\\/");
  if (end == std::string_view::npos) return std::nullopt;
  rest = rest.substr(0, end + 1);
  const auto separator = rest.find_last_of("\\/");
  if (separator == std::string_view::npos) return std::nullopt;
  const auto last = rest.substr(separator + 1);
  if (last == "." || last == "..") return std::nullopt;
  return std::pair(rest.substr(0, separator), last);
}

// As appendEachPart. When the directory that holds the last part exists as spelt, every part on
// the way to it does too and keeps its spelling, so one look at that directory stands for a look
// at each of them: only the last part is looked up in it.
void appendUnderRoot(std::string& path, std::string_view rest, bool lookUp) {
  const auto parts = lookUp ? splitLastPart(rest) : std::nullopt;
  if (parts) {
    const auto rootLength = path.size();
    appendEachPart(path, parts->first, false);
    if (isDirectory(path)) return appendEachPart(path, parts->second, true);
    path.resize(rootLength);
  }
  appendEachPart(path, rest, lookUp);
}

void onDrive(std::string& path, char letter, std::string_view rest, bool lookUp) {
  driveRoots().appendTo(path, letter);
  appendUnderRoot(path, rest, lookUp);
}

void map(std::string_view path, std::string& mapped, bool lookUp) {
  mapped.clear();
  if (hasDrive(path)) return onDrive(mapped, path[0], path.substr(2), lookUp);
  if (path.starts_with('\\')) return onDrive(mapped, systemDrive, path, lookUp);
  if (path.find_first_of("\\/") == std::string_view::npos && !path.empty()) {
    onDrive(mapped, systemDrive, windowsDirectory, lookUp);
    return appendUnderRoot(mapped, path, lookUp);
  }
  if (path.find('\\') == std::string_view::npos) {
    mapped = path;
    return;
  }
  if (path.starts_with('/')) mapped = "/";
  appendUnderRoot(mapped, path, lookUp);
}

}  // namespace

bool setDriveRoot(char driveLetter, const std::string& directory) {
  if (!isDriveLetter(driveLetter)) return false;
  driveRoots().set(driveLetter, directory);
  return true;
}

std::string driveRoot(char driveLetter) {
  std::string root;
  if (isDriveLetter(driveLetter)) driveRoots().appendTo(root, driveLetter);
  return root;
}

void mapPath(std::string_view windowsPath, std::string& mapped) { map(windowsPath, mapped, true); }

void spellPath(std::string_view windowsPath, std::string& spelt) { map(windowsPath, spelt, false); }

std::string posixPath(const std::string& windowsPath) {
  std::string mapped;
  mapPath(windowsPath, mapped);
  return mapped;
}

}  // namespace platform::posix
