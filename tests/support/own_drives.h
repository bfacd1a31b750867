// The drives as the settings lookups see them, made safe for a test to change. On POSIX every
// drive letter is pointed into a directory of the test's own, drive c made, for as long as the
// object lives. On Windows the drives are the system's: there c:\zelt_config.ini, the one file
// of the system drive that the configuration reads, is set aside and put back afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace support::testing {

class OwnDrives {
 public:
  explicit OwnDrives(const std::filesystem::path& directory);
  ~OwnDrives();
  OwnDrives(const OwnDrives&) = delete;
  OwnDrives& operator=(const OwnDrives&) = delete;

  // c:\zelt_config.ini as this process opens it directly; absent at the start.
  std::string configFile() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace support::testing
