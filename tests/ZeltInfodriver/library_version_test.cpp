// The library's release beside the protocol's version number.
#include <gtest/gtest.h>

#include <string>

#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

TEST(LibraryVersionTest, TheReleaseIsTheHeadersAndTheProtocolsNumberStaysOne) {
  const std::string fromNumbers = std::to_string(ZELTINFODRIVER_VERSION_MAJOR) + "." +
                                  std::to_string(ZELTINFODRIVER_VERSION_MINOR) + "." +
                                  std::to_string(ZELTINFODRIVER_VERSION_PATCH);
  EXPECT_EQ(fromNumbers, ZELTINFODRIVER_VERSION_STRING);
  EXPECT_STREQ(ZeltInfodriver::libraryVersion(), ZELTINFODRIVER_VERSION_STRING);
  ZeltInfodriver driver;
  EXPECT_EQ(driver.version(), 1);
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
