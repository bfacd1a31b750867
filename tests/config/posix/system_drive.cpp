#include "system_drive.h"

#include "posix/stand_in.h"

namespace config::testing {

struct SystemDrive::Saved {
  platform::testing::ScratchDirectory drive;
  std::string previousRoot = platform::posix::driveRoot('c');
};

SystemDrive::SystemDrive() : saved_(std::make_unique<Saved>()) {
  platform::posix::setDriveRoot('c', saved_->drive.path().string());
}

SystemDrive::~SystemDrive() { platform::posix::setDriveRoot('c', saved_->previousRoot); }

std::string SystemDrive::configFile() const { return saved_->drive.file("zelt_config.ini"); }

}  // namespace config::testing
