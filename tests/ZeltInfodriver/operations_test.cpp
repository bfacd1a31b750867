// Slots, redundancy, driver state, limits and counters through the public class: defaults of
// the shorter overloads, texts in both directions and the out-values.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "host_messages.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace hostlink;

// A driver of device 12 connected to a host on this thread that admits 4,096 slots, with its
// events recorded from here on.
class OperationsTest : public PublicClassTest {
 protected:
  void SetUp() override {
    PublicClassTest::SetUp();
    ASSERT_FALSE(driver.connect(12));
    recorder.addTo(driver);
    host.trace().clear();
    debugLines.clear();
  }
  // What the host received, from the message number on, with the text.
  Events hostReceived(platform::MessageId id) const {
    Events lines;
    for (const auto& entry : host.trace().entries()) {
      if (entry.direction == host::Direction::received && entry.id == id) {
        lines.push_back(host::describe(entry));
      }
    }
    return lines;
  }
  std::uint32_t sentSoFar() {
    std::uint32_t tx = 0, rx = 0;
    driver.counters(tx, rx);
    return tx;
  }

  host::HostEmulator host{{12}, host::Answers{.maxIndexes = 4096, .redundancy = 1}};
  ZeltInfodriver driver;
};

std::string setSlotLine(platform::WParam wParam, const std::string& text) {
  return host::describe({host::Direction::received, IDRV_SET_SLOT, wParam, 0, text});
}

TEST_F(OperationsTest, SetSlotWithoutSendNowDoesNotSendNow) {
  EXPECT_FALSE(driver.setSlot(3, u"short"));
  EXPECT_FALSE(driver.setSlot(3, u"long", false));
  EXPECT_FALSE(driver.setSlot(5, u"now", true));
  EXPECT_EQ(hostReceived(IDRV_SET_SLOT),
            (Events{setSlotLine(3, "short"), setSlotLine(3, "long"), setSlotLine(0x8005, "now")}));
}

// Texts become the thread's code page: an empty one stays a text, a character the code page
// lacks becomes its default character.
TEST_F(OperationsTest, ValuesReachTheHostInTheThreadsCodePage) {
  struct Case {
    std::u16string value;
    std::string stored;
    std::u16string readBack;
  };
  const Case cases[] = {
      {u"", "", u""}, {u"\u20AC 5", "\x80 5", u"\u20AC 5"}, {u"a\u0D9Ab", "a?b", u"a?b"}};
  std::uint32_t index = 1;
  for (const auto& [value, stored, readBack] : cases) {
    EXPECT_FALSE(driver.setSlotOnly(index, value));
    EXPECT_EQ(host.slots().value(12, index), stored) << index;
    std::u16string read = u"stale";
    EXPECT_FALSE(driver.slot(index, read));
    EXPECT_EQ(read, readBack) << index;
    ++index;
  }
  EXPECT_EQ(sentSoFar(), 3u);
}

// A text holding U+0000 is converted whole, and the value is what comes before the NUL it
// becomes, on either route: a text past the limit with a NUL early enough is published.
TEST_F(OperationsTest, AValueIsPublishedUpToItsFirstNul) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::u16string value;
    std::optional<std::string> stored;  // none: refused
  };
  const Case cases[] = {
      {"a NUL inside", u"on\0air"s, "on"},
      {"a NUL first", u"\0air"s, ""},
      {"a character of the code page, then a NUL", u"\u20AC\0x"s, "\x80"},
      {"a NUL early in a text past the limit", u"short\0"s + std::u16string(300, u'w'), "short"},
      {"256 characters", std::u16string(256, u'w'), std::nullopt},
  };
  for (const auto ipc : {eIpcType::vek, eIpcType::wm}) {
    ASSERT_FALSE(driver.connect(12, ipc));
    for (const auto& [name, value, stored] : cases) {
      SCOPED_TRACE(std::string(name) + (ipc == eIpcType::wm ? ", copy-data" : ", interface"));
      host.slots().clear();
      const auto sent = sentSoFar();
      EXPECT_EQ(driver.setSlot(4, value), !stored);
      EXPECT_EQ(host.slots().value(12, 4), stored);
      host.slots().clear();
      EXPECT_EQ(driver.setSlotOnly(5, value), !stored);
      EXPECT_EQ(host.slots().value(12, 5), stored);
      EXPECT_EQ(sentSoFar() - sent, stored ? 2u : 0u);
    }
  }
}

// A refused index: the result comes back, `value` is emptied and `updated` is written false.
TEST_F(OperationsTest, RefusedIndexesLeaveEmptyOutValues) {
  for (const std::uint32_t index : {0u, 4097u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    std::u16string value = u"stale";
    EXPECT_TRUE(driver.slot(index, value));
    EXPECT_EQ(value, u"");
    bool updated = true;
    EXPECT_TRUE(driver.updateSlot(index, u"x", updated));
    EXPECT_FALSE(updated);
    EXPECT_TRUE(driver.setSlot(index, u"x"));
    EXPECT_TRUE(driver.setSlotOnly(index, u"x"));
  }
  EXPECT_EQ(sentSoFar(), 0u);
  EXPECT_EQ(hostReceived(IDRV_SET_SLOT), Events{});
}

TEST_F(OperationsTest, UpdateSlotTellsWhetherItPublished) {
  bool updated = false;
  EXPECT_FALSE(driver.updateSlot(7, u"first", updated));
  EXPECT_TRUE(updated);
  EXPECT_FALSE(driver.updateSlot(7, u"first", updated));
  EXPECT_FALSE(updated);
  EXPECT_EQ(hostReceived(IDRV_SET_SLOT), Events{setSlotLine(7, "first")});
  // A differing value that is too long: updated, refused, nothing sent.
  EXPECT_TRUE(driver.updateSlot(7, std::u16string(256, u'x'), updated));
  EXPECT_TRUE(updated);
  EXPECT_EQ(sentSoFar(), 1u);
}

TEST_F(OperationsTest, SendSlotRangeGoesToTheHost) {
  EXPECT_FALSE(driver.sendSlotRange(2, 9));
  EXPECT_TRUE(driver.sendSlotRange(9, 2));
  EXPECT_EQ(hostReceived(IDRV_SEND_SLOT_RANGE).size(), 1u);
}

// Both counts are written by every call, whatever they held before.
TEST_F(OperationsTest, CountersAlwaysAssignBoth) {
  std::uint32_t tx = 999, rx = 999;
  driver.counters(tx, rx);
  EXPECT_EQ(tx, 0u);
  EXPECT_EQ(rx, 0u);
  ASSERT_FALSE(driver.setSlot(1, u"v"));
  tx = rx = 999;
  EXPECT_TRUE(driver.counters(tx, rx));
  EXPECT_EQ(tx, 1u);
  EXPECT_EQ(rx, 0u);
  EXPECT_FALSE(driver.counters(tx, rx));
  driver.resetCounters();
  tx = rx = 999;
  EXPECT_TRUE(driver.counters(tx, rx));
  EXPECT_EQ(tx, 0u);
  EXPECT_EQ(rx, 0u);
}

TEST_F(OperationsTest, RedundancyChangesRaiseTheirEventBeforeReturning) {
  log.clear();
  driver.setRedundancyState(eRedundancyState::tx, false);
  EXPECT_EQ(driver.redundancyState(), eRedundancyState::tx);
  driver.setDriverState(eDriverState::fail, true, false);
  EXPECT_EQ(driver.redundancyState(), eRedundancyState::rx);
  EXPECT_EQ(log.events(), (Events{"RedundancyStateEvent 12 2", "RedundancyStateEvent 12 1"}));
}

// A number outside the enumeration reaches the client as it is, which then does nothing.
TEST_F(OperationsTest, AnUnknownRedundancyNumberReachesTheClientUnchanged) {
  log.clear();
  driver.setRedundancyState(static_cast<eRedundancyState>(7), true);
  EXPECT_EQ(driver.redundancyState(), eRedundancyState::rx);
  EXPECT_EQ(hostReceived(IDRV_SET_REDUNDANCY), Events{});
  EXPECT_EQ(log.events(), Events{});
}

TEST_F(OperationsTest, LimitsAndMasterComeFromTheHost) {
  host.setAnswers(host::Answers{.maxDevices = 40, .maxIndexes = 4096, .maxSources = 8});
  EXPECT_EQ(driver.maxDevices(), 40u);
  EXPECT_EQ(driver.maxIndexes(), 4096u);
  EXPECT_EQ(driver.maxSources(), 8u);
  EXPECT_EQ(driver.maxDatabases(), 10u);
  driver.setRedundancyMaster(5);
  driver.sendBufferedRevertives();
  EXPECT_EQ(hostReceived(IDRV_SET_REDUNDANCY_MASTER).size(), 1u);
  EXPECT_EQ(hostReceived(IDRV_SEND_BUFFERED_REVERTIVES).size(), 1u);
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
