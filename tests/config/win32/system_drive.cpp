#include "system_drive.h"

namespace config::testing {
namespace {

constexpr char configPathFile[] = "c:\\zelt_config.ini";

}  // namespace

struct SystemDrive::Saved {
  std::optional<std::string> content = fileContent(configPathFile);
};

SystemDrive::SystemDrive() : saved_(std::make_unique<Saved>()) {}

SystemDrive::~SystemDrive() { replaceFile(configPathFile, saved_->content); }

std::string SystemDrive::configFile() const { return configPathFile; }

}  // namespace config::testing
