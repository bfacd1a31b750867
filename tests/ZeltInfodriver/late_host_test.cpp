// A process whose driver works on its texts before any host exists still reaches the host that
// comes later. This binary is a process of its own for it: nothing in it may install the host's
// libraries before the first case has published without a host.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ZeltInfodriver.h"
#include "host_emulator.h"
#include "host_messages.h"
#include "own_configuration.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

void dispatchPosted() {
  platform::Message message;
  while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
}

TEST(LateHostTest, AHostThatComesAfterTheFirstTextsIsReached) {
  const support::testing::OwnConfiguration configuration;
  ZeltInfodriver driver;
  std::u16string requested;
  driver.add_SlotRequestEvent(
      {[&](std::uint32_t, std::uint32_t, const std::u16string& value) { requested = value; }});
  ASSERT_TRUE(driver.connect(12));
  EXPECT_TRUE(driver.setSlot(1, u"nobody"));
  std::u16string value;
  EXPECT_TRUE(driver.slot(1, value));

  host::HostEmulator host({12}, host::Answers{.maxIndexes = 4096});
  ASSERT_FALSE(driver.connect(12));
  EXPECT_FALSE(driver.setSlot(1, u"reached"));
  EXPECT_EQ(host.slots().value(12, 1), std::optional<std::string>("reached"));
  EXPECT_FALSE(driver.slot(1, value));
  EXPECT_EQ(value, u"reached");
  // And the host's deliveries reach the driver's events.
  host.sendThroughInterface(host.registration(12)->clientWindow, hostlink::IDRV_SLOT_REQUEST, 2,
                            "asked");
  dispatchPosted();
  EXPECT_EQ(requested, u"asked");
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
