// Windows paths for the settings files, placed in the POSIX file system. Each drive letter has
// a root directory; below it each part of the path names what exists there without regard to
// case, as Windows names files, and a part that does not exist keeps the spelling given.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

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
  std::string get(char letter) {
    std::lock_guard lock(mutex_);
    const auto& root = roots_[index(letter)];
    return root ? *root : std::string("/var/lib/zelt/drive_") + lower(letter);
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

// The entry of the directory that the name means: the one spelt so if there is one, otherwise
// the first in byte order of those that differ only in case. Nothing when there is none.
std::optional<std::string> entryNamed(const std::string& directory, std::string_view name) {
  const std::filesystem::path folder = directory.empty() ? "." : directory;
  std::error_code error;
  if (std::filesystem::exists(folder / name, error)) return std::string(name);
  std::optional<std::string> found;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    auto candidate = entries->path().filename().string();
    if (sameName(candidate, name) && (!found || candidate < *found)) found = std::move(candidate);
  }
  return found;
}

// The root joined with each part of the rest, which may use either separator. Once a part
// names nothing, the parts after it cannot exist either and keep their spelling.
std::string underRoot(std::string root, std::string_view rest) {
  bool exists = true;
  while (!rest.empty()) {
    const auto end = std::min(rest.find_first_of("\\/"), rest.size());
    const auto part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (part.empty()) continue;
    const bool relative = part == "." || part == "..";
    const auto entry = exists && !relative ? entryNamed(root, part) : std::nullopt;
    exists = exists && (relative || entry.has_value());
    if (!root.empty() && !root.ends_with('/')) root += '/';
    root += entry ? *entry : std::string(part);
  }
  return root;
}

std::string onDrive(char letter, std::string_view rest) {
  return underRoot(driveRoot(letter), rest);
}

}  // namespace

bool setDriveRoot(char driveLetter, const std::string& directory) {
  if (!isDriveLetter(driveLetter)) return false;
  driveRoots().set(driveLetter, directory);
  return true;
}

std::string driveRoot(char driveLetter) {
  return isDriveLetter(driveLetter) ? driveRoots().get(driveLetter) : std::string();
}

std::string posixPath(const std::string& windowsPath) {
  const std::string_view path = windowsPath;
  if (hasDrive(path)) return onDrive(path[0], path.substr(2));
  if (path.starts_with('\\')) return onDrive(systemDrive, path);
  if (path.find_first_of("\\/") == std::string_view::npos && !path.empty()) {
    return onDrive(systemDrive, std::string(windowsDirectory) + '/' + windowsPath);
  }
  if (path.find('\\') == std::string_view::npos) return windowsPath;
  return underRoot(path.starts_with('/') ? "/" : "", path);
}

}  // namespace platform::posix
