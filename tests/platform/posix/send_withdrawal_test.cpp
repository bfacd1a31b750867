// A send that gives up at its deadline takes its message back only while the receiver has not
// taken it: on this platform a message already taken is waited for to its answer, and a message
// given up never reaches the procedure. Each sender withdraws its own message, never one that
// another sender has left in its place meanwhile.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "platform.h"
#include "test_window.h"

namespace platform::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto bound = 300ms;

// A receiver whose procedure answers wParam * 11 and counts each wParam it sees; for wParam 1
// it first runs `whileHandlingFirst`.
class CountingReceiver {
 public:
  explicit CountingReceiver(std::function<void()> whileHandlingFirst)
      : whileHandlingFirst_(std::move(whileHandlingFirst)),
        thread_([this](WindowHandle, MessageId id, WParam wParam,
                       LParam) -> std::optional<MessageResult> {
          if (id != testMessage || wParam >= seen.size()) return std::nullopt;
          ++seen[wParam];
          if (wParam == 1) whileHandlingFirst_();
          return static_cast<MessageResult>(wParam * 11);
        }) {}
  WindowHandle handle() const { return thread_.handle(); }

  std::array<std::atomic<int>, 4> seen{};

 private:
  std::function<void()> whileHandlingFirst_;
  WindowThread thread_;
};

TEST(SendWithdrawal, AMessageGivenUpNeverReachesTheProcedureAndTheNextSendGetsThrough) {
  std::promise<void> firstEntered;
  std::promise<void> release;
  auto released = release.get_future().share();
  CountingReceiver receiver([&] {
    firstEntered.set_value();
    released.wait();
  });
  std::thread first([&] { EXPECT_EQ(sendMessage(receiver.handle(), testMessage, 1, 0), 11); });
  firstEntered.get_future().wait();

  EXPECT_EQ(sendMessageTimeout(receiver.handle(), testMessage, 2, 0, bound), std::nullopt);
  release.set_value();
  first.join();
  // Handled after anything still waiting for the receiver, so a message left behind shows.
  EXPECT_EQ(sendMessage(receiver.handle(), testMessage, 3, 0), 33);
  EXPECT_EQ(receiver.seen[2].load(), 0);
  EXPECT_EQ(receiver.seen[3].load(), 1);
}

TEST(SendWithdrawal, ASenderWhoseMessageWasTakenLeavesTheNextSendersMessageInPlace) {
  std::promise<void> firstEntered;
  std::promise<void> secondStarted;
  auto started = secondStarted.get_future();
  CountingReceiver receiver([&] {
    firstEntered.set_value();
    started.wait();
    // The second message waits for the receiver while the first sender's deadline passes.
    std::this_thread::sleep_for(bound + 300ms);
  });
  std::optional<MessageResult> firstAnswer;
  std::thread first(
      [&] { firstAnswer = sendMessageTimeout(receiver.handle(), testMessage, 1, 0, bound); });
  firstEntered.get_future().wait();
  std::optional<MessageResult> secondAnswer;
  std::thread second([&] {
    secondStarted.set_value();
    secondAnswer = sendMessageTimeout(receiver.handle(), testMessage, 2, 0, 10s);
  });
  first.join();
  second.join();
  EXPECT_EQ(firstAnswer, 11);
  EXPECT_EQ(secondAnswer, 22);
  EXPECT_EQ(receiver.seen[1].load(), 1);
  EXPECT_EQ(receiver.seen[2].load(), 1);
}

}  // namespace
}  // namespace platform::testing
