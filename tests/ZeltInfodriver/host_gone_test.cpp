// Once the host has gone, reads and publishes say so: a read that no host answered gives an
// empty value, never the answer another request left behind, and a value that reached nobody is
// reported as not carried out, though it is still counted as sent.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "host_thread.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

class HostGoneTest : public PublicClassTest, public ::testing::WithParamInterface<eIpcType> {};

TEST_P(HostGoneTest, ReadsAndPublishesFailOnceTheHostIsGone) {
  std::optional<host::HostThread> host(std::in_place, std::set<int>{12},
                                       host::Answers{.maxIndexes = 4096});
  ZeltInfodriver driver;
  ASSERT_FALSE(driver.connect(12, GetParam()));
  ASSERT_FALSE(driver.setSlot(2, u"second"));
  std::u16string value;
  ASSERT_FALSE(driver.slot(2, value));
  ASSERT_EQ(value, u"second");
  std::uint32_t tx = 0;
  std::uint32_t rx = 0;
  driver.counters(tx, rx);
  ASSERT_EQ(tx, 1u);

  host.reset();
  value = u"stale";
  EXPECT_TRUE(driver.slot(1, value));
  EXPECT_EQ(value, u"");
  EXPECT_TRUE(driver.setSlot(1, u"lost"));
  EXPECT_TRUE(driver.setSlot(1, u"lost", true));
  EXPECT_TRUE(driver.setSlotOnly(1, u"lost"));
  bool updated = true;
  EXPECT_TRUE(driver.updateSlot(1, u"lost", updated));
  EXPECT_FALSE(updated);
  driver.counters(tx, rx);
  EXPECT_EQ(tx, 4u);
}

// With a host time-out, a host that stops answering is gone as well, and no call waits on it.
TEST_P(HostGoneTest, AHostThatDoesNotAnswerInTimeIsGone) {
  host::HostThread host({12});
  ZeltInfodriver driver;
  driver.setHostTimeout(std::chrono::milliseconds(200));
  ASSERT_FALSE(driver.connect(12, GetParam()));
  debugLines.clear();
  host.hang();
  EXPECT_TRUE(driver.setSlot(1, u"too late"));
  EXPECT_FALSE(driver.isConnected());
  std::u16string value = u"stale";
  EXPECT_TRUE(driver.slot(1, value));
  EXPECT_EQ(value, u"");
  host.resume();
  ASSERT_EQ(debugLines.events().size(), 1u);
  EXPECT_NE(debugLines.events()[0].find("did not answer IDRV_SET_SLOT within 200 ms"),
            std::string::npos);
  EXPECT_FALSE(driver.connect(12, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Routes, HostGoneTest, ::testing::Values(eIpcType::wm, eIpcType::vek),
                         [](const auto& info) {
                           return std::string(info.param == eIpcType::wm ? "copyData"
                                                                         : "interfaceLibrary");
                         });

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
