// Work that other threads hand to the object's thread, and the dispatch it wakes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough that a dispatch that returns only at its timeout is plainly not woken.
constexpr auto longTimeout = 120s;

class ThreadWorkTest : public PublicClassTest {
 protected:
  ZeltInfodriver driver;
};

TEST_F(ThreadWorkTest, RunsOnTheObjectsThreadOnlyWhenItDispatches) {
  std::thread::id ranOn;
  std::thread helper([&] { driver.runOnThread([&] { ranOn = std::this_thread::get_id(); }); });
  helper.join();
  EXPECT_EQ(ranOn, std::thread::id{}) << "nothing runs before the thread dispatches";
  EXPECT_TRUE(ZeltInfodriver::dispatchMessagesUntil([&] { return ranOn != std::thread::id{}; },
                                                    longTimeout));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The other thread hands its work 50 ms after the dispatch began to sleep; the dispatch must
// wake for it, not run on to its timeout.
TEST_F(ThreadWorkTest, WakesADispatchThatWouldSleepUntilItsTimeout) {
  struct Case {
    const char* name;
    bool setByWork;  // the flag set by the work, or by the other thread with an empty work
  };
  for (const auto& [name, setByWork] :
       {Case{"set by the work", true}, Case{"set by the other thread", false}}) {
    SCOPED_TRACE(name);
    std::atomic<bool> flag{false};
    std::thread helper([&, setByWork = setByWork] {
      std::this_thread::sleep_for(50ms);
      if (setByWork) {
        driver.runOnThread([&] { flag = true; });
      } else {
        flag = true;
        driver.runOnThread(nullptr);
      }
    });
    const auto began = Clock::now();
    const bool seen =
        ZeltInfodriver::dispatchMessagesUntil([&] { return flag.load(); }, longTimeout);
    const auto waited = Clock::now() - began;
    helper.join();
    EXPECT_TRUE(seen);
    EXPECT_LT(waited, longTimeout) << "the dispatch ran to its timeout";
  }
}

// Several threads at once: every piece runs once, on the object's thread, each thread's
// pieces in the order handed.
TEST_F(ThreadWorkTest, TakesWorkFromSeveralThreadsAtOnce) {
  constexpr int threads = 4;
  constexpr int pieces = 500;
  std::vector<std::vector<int>> ran(threads);  // touched only on the object's thread
  int total = 0;
  const auto ownThread = std::this_thread::get_id();
  bool allOnOwnThread = true;
  std::vector<std::thread> helpers;
  for (int t = 0; t < threads; ++t) {
    helpers.emplace_back([&, t] {
      for (int p = 0; p < pieces; ++p) {
        driver.runOnThread([&, t, p] {
          allOnOwnThread = allOnOwnThread && std::this_thread::get_id() == ownThread;
          ran[t].push_back(p);
          ++total;
        });
      }
    });
  }
  EXPECT_TRUE(ZeltInfodriver::dispatchMessagesUntil([&] { return total == threads * pieces; },
                                                    longTimeout));
  for (auto& helper : helpers) helper.join();
  ZeltInfodriver::dispatchPendingMessages();
  EXPECT_EQ(total, threads * pieces);
  EXPECT_TRUE(allOnOwnThread);
  std::vector<int> inOrder(pieces);
  for (int p = 0; p < pieces; ++p) inOrder[p] = p;
  for (int t = 0; t < threads; ++t) EXPECT_EQ(ran[t], inOrder) << "thread " << t;
}

TEST_F(ThreadWorkTest, WorkHandedFromTheObjectsThreadWaitsForTheDispatch) {
  std::vector<int> order;
  driver.runOnThread([&] {
    order.push_back(1);
    driver.runOnThread([&] { order.push_back(3); });
    order.push_back(2);
  });
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(
      ZeltInfodriver::dispatchMessagesUntil([&] { return order.size() == 3; }, longTimeout));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// As an event handler's: the line, the rest of the work, and the dispatch call's rethrow.
TEST_F(ThreadWorkTest, AThrowingPieceComesOutOfTheDispatchAndTheRestStillRuns) {
  bool after = false;
  driver.runOnThread([] { throw std::runtime_error("device gone"); });
  driver.runOnThread([&] { after = true; });
  EXPECT_THROW(ZeltInfodriver::dispatchMessagesUntil([&] { return after; }, longTimeout),
               std::runtime_error);
  EXPECT_TRUE(after);
  EXPECT_EQ(debugLines.events(),
            Events{"ccInfodriver: An event handler failed: device gone; rethrown by the "
                   "dispatch call\n"});
}

TEST_F(ThreadWorkTest, WorkStillWaitingAtDisposalIsDroppedAndLaterWorkRefused) {
  bool ran = false;
  std::thread helper([&] { driver.runOnThread([&] { ran = true; }); });
  helper.join();
  driver.Dispose();
  ZeltInfodriver::dispatchPendingMessages();
  EXPECT_FALSE(ran);
  driver.runOnThread([&] { ran = true; });
  ZeltInfodriver::dispatchPendingMessages();
  EXPECT_FALSE(ran);
  EXPECT_EQ(debugLines.events(), Events{"ccInfodriver: Refused runOnThread after Dispose\n"});
}

TEST_F(ThreadWorkTest, APieceThatDisposesDropsTheRestOfItsBatch) {
  std::vector<int> ran;
  driver.runOnThread([&] { ran.push_back(1); });
  driver.runOnThread([&] {
    ran.push_back(2);
    driver.Dispose();
  });
  driver.runOnThread([&] { ran.push_back(3); });
  ZeltInfodriver::dispatchMessagesUntil([&] { return ran.size() >= 2; }, longTimeout);
  ZeltInfodriver::dispatchPendingMessages();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
