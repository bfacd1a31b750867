#include "own_drives.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace support::testing {
namespace {

constexpr char configFileName[] = "c:\\zelt_config.ini";

std::optional<std::string> contentOf(const char* file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace

// What the file held, or that there was none, so that it can be put back exactly.
struct OwnDrives::Saved {
  std::optional<std::string> content;
};

OwnDrives::OwnDrives(const std::filesystem::path&)
    : saved_(std::make_unique<Saved>(Saved{contentOf(configFileName)})) {
  std::error_code ignored;
  std::filesystem::remove(configFileName, ignored);
}

OwnDrives::~OwnDrives() {
  if (saved_->content) {
    std::ofstream(configFileName, std::ios::binary) << *saved_->content;
  } else {
    std::error_code ignored;
    std::filesystem::remove(configFileName, ignored);
  }
}

std::string OwnDrives::configFile() const { return configFileName; }

}  // namespace support::testing
