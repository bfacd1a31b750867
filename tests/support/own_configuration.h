// Everything through which a test can reach the configuration, made the test's own for as long
// as the object lives: the drives, c:\zelt_config.ini, and the variables CC_ROOT, CC_SYSTEM,
// CC_WORKSTATION and WINDIR. Whatever the machine or the caller's environment holds there is
// out of sight and comes back when the object ends, so that a developer's own settings never
// change a result.
//
// At the start there is no c:\zelt_config.ini, the three CC_ variables are undefined and WINDIR
// names an empty directory of the test's own: the configuration of a machine that has none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "own_drives.h"
#include "scratch_directory.h"

namespace support::testing {

class OwnConfiguration {
 public:
  OwnConfiguration();
  ~OwnConfiguration();
  OwnConfiguration(const OwnConfiguration&) = delete;
  OwnConfiguration& operator=(const OwnConfiguration&) = delete;

  // The test's own directory, in which everything above lives, as this process names it.
  const std::filesystem::path& directory() const { return directory_.path(); }
  // What WINDIR names at the start.
  std::string windowsDirectory() const;
  // c:\zelt_config.ini as this process opens it directly.
  std::string configFile() const { return drives_.configFile(); }

 private:
  platform::testing::ScratchDirectory directory_;
  std::vector<std::pair<const char*, std::optional<std::string>>> savedVariables_;
  OwnDrives drives_{directory_.path()};
};

}  // namespace support::testing
