#include "own_drives.h"

#include <array>

#include "posix/stand_in.h"

namespace support::testing {
namespace {

constexpr char firstDrive = 'a';
constexpr std::size_t driveCount = 26;

char driveLetter(std::size_t index) { return static_cast<char>(firstDrive + index); }

}  // namespace

struct OwnDrives::Saved {
  std::array<std::string, driveCount> previousRoots;
};

// Only drive c exists, as on a machine with one disk: a test that names another drive finds
// nothing there, never a file of the machine's.
OwnDrives::OwnDrives(const std::filesystem::path& directory) : saved_(std::make_unique<Saved>()) {
  for (std::size_t i = 0; i < driveCount; ++i) {
    const char letter = driveLetter(i);
    saved_->previousRoots[i] = platform::posix::driveRoot(letter);
    platform::posix::setDriveRoot(letter,
                                  (directory / ("drive_" + std::string(1, letter))).string());
  }
  std::filesystem::create_directory(platform::posix::driveRoot('c'));
}

OwnDrives::~OwnDrives() {
  for (std::size_t i = 0; i < driveCount; ++i) {
    platform::posix::setDriveRoot(driveLetter(i), saved_->previousRoots[i]);
  }
}

std::string OwnDrives::configFile() const {
  return (std::filesystem::path(platform::posix::driveRoot('c')) / "zelt_config.ini").string();
}

}  // namespace support::testing
