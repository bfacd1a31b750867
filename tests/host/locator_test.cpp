#include <gtest/gtest.h>

#include "host_emulator.h"
#include "host_libraries.h"
#include "host_thread.h"
#include "installed_libraries.h"

namespace host {
namespace {

platform::WindowHandle locate(int device) {
  const auto module = platform::loadModule(hostlink::locatorLibraryName);
  if (!module) return nullptr;
  const auto find =
      reinterpret_cast<hostlink::InfoHwndFunction>(platform::moduleSymbol(module, "infoHwnd"));
  const auto window = find ? find(device) : nullptr;
  platform::freeModule(module);
  return window;
}

// Each device has a host window of its own: a host's lowest device its top-level window, each
// other device one more.
TEST(Locator, FindsTheHostOfADeviceOnAnyThread) {
  HostEmulator here({12});
  HostThread elsewhere({40, 41});
  EXPECT_EQ(locate(12), here.window());
  EXPECT_EQ(locate(40), elsewhere.host().window());
  EXPECT_EQ(locate(41), elsewhere.host().deviceWindow(41));
  EXPECT_NE(locate(41), elsewhere.host().window());
  EXPECT_TRUE(platform::isWindow(locate(41)));
  EXPECT_EQ(locate(13), nullptr);
  EXPECT_EQ(locate(0), nullptr);
}

TEST(Locator, CanBeMissingOrWithoutItsExport) {
  HostEmulator host({12});
  useLocator(LocatorVariant::withoutExport);
  const auto module = platform::loadModule(hostlink::locatorLibraryName);
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(platform::moduleSymbol(module, hostlink::locatorExportName), nullptr);
  platform::freeModule(module);

  useLocator(LocatorVariant::missing);
  EXPECT_EQ(platform::loadModule(hostlink::locatorLibraryName), nullptr);

  useLocator(LocatorVariant::present);
  EXPECT_EQ(locate(12), host.window());
}

// Each connect loads and frees the locator; a process lives through many more connects than any
// per-load resource of the system (such as its thread-local slots, about a thousand) would last.
TEST(Locator, LoadsAndFreesAgainAndAgainWithoutLeaking) {
  HostEmulator host({12});
  constexpr int loads = 5000;
  int found = 0;
  for (int load = 0; load < loads; ++load) {
    if (locate(12) != host.window()) break;
    ++found;
  }
  EXPECT_EQ(found, loads);
}

}  // namespace
}  // namespace host
