// A thread that ends inside a window procedure still answers every message sent to it: each
// sender, whether its message was being handled or still waiting, gets 0 once the thread is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ending_owner.h"

namespace platform::testing {
namespace {

using namespace std::chrono_literals;

TEST_P(ThreadEnd, InsideTheProcedureAnswersEveryWaitingSenderWithZero) {
  EndingOwner owner(GetParam());
  ASSERT_NE(owner.handle(), nullptr);
  ASSERT_EQ(sendMessage(owner.handle(), testMessage, 0, 0), handledNormally);
  Senders senders;
  senders.start(owner.handle(), endNow);
  owner.waitUntilInsideTheProcedure();
  for (int i = 0; i < 3; ++i) senders.start(owner.handle(), testMessage);

  EXPECT_EQ(senders.results(), (std::vector<MessageResult>{0, 0, 0, 0}));
  EXPECT_FALSE(isWindow(owner.handle()));
}

// The owner handles a message whose procedure sends to a window of another thread, whose
// procedure sends back; the owner takes that nested message while it waits, and ends there.
TEST_P(ThreadEnd, InsideANestedSendAnswersTheOuterSendersToo) {
  std::atomic<int> relayAnswers{0};
  WindowHandle ending = nullptr;
  WindowThread relay(
      [&](WindowHandle, MessageId id, WParam, LParam) -> std::optional<MessageResult> {
        if (id != sendBack) return std::nullopt;
        const auto answer = sendMessage(ending, endNow, 0, 0);
        ++relayAnswers;
        return answer + 1;
      });
  WindowHandle relayWindow = relay.handle();
  EndingOwner owner(GetParam(), &relayWindow);
  ending = owner.handle();

  Senders senders;
  senders.start(owner.handle(), sendBack);
  owner.waitUntilInsideTheProcedure();
  for (int i = 0; i < 2; ++i) senders.start(owner.handle(), testMessage);

  EXPECT_EQ(senders.results(), (std::vector<MessageResult>{0, 0, 0}));
  // The relay counts its answer only after its own send has returned, which may be after the
  // outer senders have theirs.
  for (int i = 0; i < 5000 && relayAnswers == 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(relayAnswers, 1);
  // The relay's thread goes on serving.
  EXPECT_TRUE(isWindow(relay.handle()));
}

INSTANTIATE_TEST_SUITE_P(ThreadExit, ThreadEnd, ::testing::Values(Ending::threadExit));

}  // namespace
}  // namespace platform::testing
