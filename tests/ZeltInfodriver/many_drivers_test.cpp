// Several drivers on one thread, each of its own device on one host: every value each publishes
// is filed under its own device and read back from there, on either route, and what the host
// sends each reaches that one.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host_messages.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

void dispatchPosted() {
  platform::Message message;
  while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
}

std::u16string wide(const std::string& text) { return {text.begin(), text.end()}; }

struct ManyDriversCase {
  eIpcType route;
  int drivers;
};

void PrintTo(const ManyDriversCase& c, std::ostream* out) {
  *out << c.drivers << (c.route == eIpcType::wm ? " by copy-data" : " by the interface library");
}

class ManyDriversTest : public PublicClassTest,
                        public ::testing::WithParamInterface<ManyDriversCase> {};

TEST_P(ManyDriversTest, EachDriversSlotsAreItsDevicesOwn) {
  const auto [route, count] = GetParam();
  std::set<int> devices;
  for (int device = 1; device <= count; ++device) devices.insert(device);
  host::HostEmulator host(devices, host::Answers{.maxIndexes = 4096});
  std::vector<std::unique_ptr<ZeltInfodriver>> drivers;
  std::vector<std::u16string> requested(static_cast<std::size_t>(count));
  for (int device = 1; device <= count; ++device) {
    auto& driver = *drivers.emplace_back(std::make_unique<ZeltInfodriver>());
    driver.add_SlotRequestEvent(
        {[&requested, device](std::uint32_t, std::uint32_t, const std::u16string& value) {
          requested[static_cast<std::size_t>(device - 1)] = value;
        }});
    ASSERT_FALSE(driver.connect(static_cast<std::uint32_t>(device), route)) << device;
  }
  for (int device = 1; device <= count; ++device) {
    auto& driver = *drivers[static_cast<std::size_t>(device - 1)];
    const auto own = "device " + std::to_string(device);
    EXPECT_FALSE(driver.setSlot(1, wide(own)));
    EXPECT_FALSE(driver.setSlotOnly(2, wide(own + " only")));
    bool updated = false;
    EXPECT_FALSE(driver.updateSlot(3, wide(own + " updated"), updated));
    EXPECT_TRUE(updated);
  }
  for (int device = 1; device <= count; ++device) {
    SCOPED_TRACE(device);
    auto& driver = *drivers[static_cast<std::size_t>(device - 1)];
    const auto own = "device " + std::to_string(device);
    EXPECT_EQ(host.slots().value(device, 1), std::optional<std::string>(own));
    EXPECT_EQ(host.slots().value(device, 2), std::optional<std::string>(own + " only"));
    EXPECT_EQ(host.slots().value(device, 3), std::optional<std::string>(own + " updated"));
    EXPECT_EQ(host.slots().count(device), 3u);
    std::u16string value;
    EXPECT_FALSE(driver.slot(1, value));
    EXPECT_EQ(value, wide(own));
    const auto client = host.registration(device)->clientWindow;
    if (route == eIpcType::wm) {
      host.sendByCopyData(client, hostlink::IDRV_SLOT_REQUEST, 9, "to " + own);
    } else {
      host.sendThroughInterface(client, hostlink::IDRV_SLOT_REQUEST, 9, "to " + own);
    }
  }
  dispatchPosted();
  for (int device = 1; device <= count; ++device) {
    EXPECT_EQ(requested[static_cast<std::size_t>(device - 1)],
              wide("to device " + std::to_string(device)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    OneThread, ManyDriversTest,
    ::testing::Values(ManyDriversCase{eIpcType::wm, 2}, ManyDriversCase{eIpcType::wm, 64},
                      ManyDriversCase{eIpcType::vek, 2}, ManyDriversCase{eIpcType::vek, 64}),
    [](const auto& info) {
      return std::string(info.param.route == eIpcType::wm ? "copyData" : "interface") +
             std::to_string(info.param.drivers);
    });

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
