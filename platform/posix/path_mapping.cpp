// Windows paths for the settings files, placed in the POSIX file system. Each drive letter has
// a root directory; the rest of the path keeps its spelling, with backslashes turned into '/'.
#include <algorithm>
#include <array>
#include <cctype>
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

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string withForwardSlashes(std::string_view path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

// The root of the drive joined with the rest of the path, which may use either separator.
std::string onDrive(char letter, std::string_view rest) {
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  std::string joined = driveRoot(letter);
  if (rest.empty()) return joined;
  if (!joined.ends_with('/')) joined += '/';
  return joined + withForwardSlashes(rest);
}

}  // namespace

void setDriveRoot(char driveLetter, const std::string& directory) {
  if (isDriveLetter(driveLetter)) driveRoots().set(driveLetter, directory);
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
  return withForwardSlashes(path);
}

}  // namespace platform::posix
