// A send with a bound: what a thread that never looks at its messages costs a sender.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "hung_window.h"
#include "platform.h"
#include "test_window.h"

namespace platform::testing {
namespace {

constexpr auto bound = std::chrono::milliseconds(200);
constexpr MessageId question = testMessage + 5;
// A registered message, which broadcasts carry.
constexpr MessageId announcement = 0xC0DE;

bool counted(MessageId id) { return id == question || id == announcement; }

Handler answering(MessageResult result) {
  return [result](WindowHandle, MessageId id, WParam, LParam) -> std::optional<MessageResult> {
    if (id == question) return result;
    return std::nullopt;
  };
}

TEST(SendMessageTimeout, GivesUpOnAThreadThatNeverAnswers) {
  HungWindow hung(counted);
  EXPECT_EQ(sendMessageTimeout(hung.handle(), question, 0, 0, bound), std::nullopt);
  EXPECT_EQ(hung.answered.load(), 0) << "the sender did not wait for the answer";
  hung.release();
}

TEST(SendMessageTimeout, AnsweredSendsGiveTheirResult) {
  WindowThread elsewhere(answering(41));
  OwnedWindow here(answering(42));
  EXPECT_EQ(sendMessageTimeout(elsewhere.handle(), question, 0, 0, bound), 41);
  EXPECT_EQ(sendMessageTimeout(here.handle(), question, 0, 0, bound), 42);
  WindowHandle gone = nullptr;
  {
    OwnedWindow brief(answering(43));
    gone = brief.handle();
  }
  EXPECT_EQ(sendMessageTimeout(gone, question, 0, 0, bound), std::nullopt);
}

// The broadcast reaches the window that answers whether or not a hung one comes first.
TEST(SendMessageTimeout, ABroadcastPassesAHungWindowBy) {
  std::atomic<int> reached{0};
  WindowThread answeringWindow(
      [&](WindowHandle, MessageId id, WParam, LParam) -> std::optional<MessageResult> {
        if (id == announcement) ++reached;
        return std::nullopt;
      },
      WindowKind::hiddenTopLevel);
  HungWindow hung(counted);
  EXPECT_EQ(sendMessageTimeout(broadcastWindow, announcement, 0, 0, bound), 1);
  EXPECT_EQ(reached.load(), 1);
  EXPECT_EQ(hung.answered.load(), 0);
  hung.release();
}

}  // namespace
}  // namespace platform::testing
