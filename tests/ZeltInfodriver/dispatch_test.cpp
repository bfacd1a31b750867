// The public message dispatch: what lets an application without a loop of its own receive
// what a host on another thread (or process) delivers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "host_messages.h"
#include "host_thread.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace std::chrono_literals;

class DispatchTest : public PublicClassTest {
 protected:
  void SetUp() override {
    PublicClassTest::SetUp();
    driver.add_SlotRequestEvent({[this](std::uint32_t, std::uint32_t index, const std::u16string&) {
      requests.push_back(index);
    }});
    ASSERT_FALSE(driver.connect(12, eIpcType::wm));
    clientWindow = hostThread.host().registration(12)->clientWindow;
  }
  void requestSlot(int index, const std::string& value = "on") {
    hostThread.run([&](host::HostEmulator& host) {
      host.sendByCopyData(clientWindow, hostlink::IDRV_SLOT_REQUEST, index, value);
    });
  }

  host::HostThread hostThread{{12}, host::Answers{.maxIndexes = 4096}};
  ZeltInfodriver driver;
  platform::WindowHandle clientWindow = nullptr;
  std::vector<std::uint32_t> requests;
};

TEST_F(DispatchTest, DeliversQueuedRequestsOnlyWhenTheThreadDispatches) {
  requestSlot(3);
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(ZeltInfodriver::dispatchMessagesUntil([&] { return requests.size() == 1; }, 10s));
  EXPECT_EQ(requests, std::vector<std::uint32_t>{3});
}

TEST_F(DispatchTest, GivesUpAtItsTimeoutWhenNothingComes) {
  EXPECT_FALSE(ZeltInfodriver::dispatchMessagesUntil([&] { return !requests.empty(); }, 20ms));
  EXPECT_FALSE(ZeltInfodriver::dispatchMessagesUntil(nullptr, 1ms));
}

TEST_F(DispatchTest, PendingDispatchLeavesAQuitForTheApplicationsLoop) {
  requestSlot(4);
  platform::postQuitMessage(3);
  ZeltInfodriver::dispatchPendingMessages();
  EXPECT_EQ(requests, std::vector<std::uint32_t>{4});
  platform::Message message;
  ASSERT_TRUE(platform::peekMessage(message, true));
  EXPECT_EQ(message.id, platform::message::quit);
  EXPECT_EQ(message.wParam, 3u);
}

// A handler that dispatches meets the next event inside its own: that event's text is its own,
// and the outer handler's text is still what it was when the handler returns to it. (Texts too
// long to live inside a string, whose storage the library keeps from event to event.)
TEST_F(DispatchTest, AnEventInsideAHandlerLeavesTheOuterTextAlone) {
  const std::string first = "the first value, longer than a short string";
  const std::string second = "the second value, as long as the first one";
  Events seen;
  driver.add_SlotRequestEvent(
      {[&](std::uint32_t, std::uint32_t index, const std::u16string& value) {
        const auto before = shown(value);
        if (index == 1) {
          requestSlot(2, second);
          ZeltInfodriver::dispatchMessagesUntil([&] { return requests.size() == 2; }, 10s);
        }
        seen.push_back(std::to_string(index) + ": " + before + " / " + shown(value));
      }});
  requestSlot(1, first);
  EXPECT_TRUE(ZeltInfodriver::dispatchMessagesUntil([&] { return seen.size() == 2; }, 10s));
  EXPECT_EQ(seen, (Events{"2: " + second + " / " + second, "1: " + first + " / " + first}));
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
