// What a thread serves while it waits for another process's answer: that process's sends back,
// and the sends of the other threads of its own process, each answered with its own result.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include "session_fixture.h"
#include "session_peer.h"

namespace platform::testing {
namespace {

using namespace std::chrono_literals;

constexpr MessageId fromOwnProcess = message::user + 50;

// Set by the test around its send to the peer; read only on the same thread, by the procedure.
bool waitingForPeer = false;
bool servedWhileWaiting = false;

MessageResult PLATFORM_CALLBACK waiterProcedure(WindowHandle window, MessageId id, WParam wParam,
                                                LParam lParam) {
  if (id == peer::message::echo) return lParam + 100;
  if (id == fromOwnProcess) {
    servedWhileWaiting = waitingForPeer;
    return lParam + 1000;
  }
  return defaultWindowProcedure(window, id, wParam, lParam);
}

struct Wait {
  const char* name;
  bool bounded;
};
void PrintTo(const Wait& wait, std::ostream* out) { *out << wait.name; }

class CrossProcessWait : public ::testing::TestWithParam<Wait> {
 protected:
  std::optional<MessageResult> sendToPeer(WindowHandle window, MessageId id, WParam wParam,
                                          LParam lParam) {
    waitingForPeer = true;
    const auto result = GetParam().bounded ? sendMessageTimeout(window, id, wParam, lParam, 10s)
                                           : std::optional(sendMessage(window, id, wParam, lParam));
    waitingForPeer = false;
    return result;
  }
};

TEST_P(CrossProcessWait, ServesAnotherThreadsSendWhileThePeerTakesItsTime) {
  Peer peer;
  const ThreadWindow own("ZeltCrossProcessWaitOwn", waiterProcedure);
  servedWhileWaiting = false;
  std::optional<MessageResult> otherAnswer;
  // Sent once the peer holds this thread's send; bounded, so that a send this thread never
  // serves fails the test instead of holding it.
  std::thread other([&] {
    std::this_thread::sleep_for(50ms);
    otherAnswer = sendMessageTimeout(own.handle(), fromOwnProcess, 0, 7, 5s);
  });
  EXPECT_EQ(sendToPeer(peer.top(), peer::message::slowEcho, 500, 3), 4);
  other.join();
  EXPECT_EQ(otherAnswer, 1007);
  EXPECT_TRUE(servedWhileWaiting);
}

TEST_P(CrossProcessWait, ServesThePeersSendBackAndThenTakesItsAnswer) {
  Peer peer;
  const ThreadWindow own("ZeltCrossProcessWaitOwn", waiterProcedure);
  for (const LParam round : {1, 2, 3}) {
    EXPECT_EQ(sendToPeer(peer.top(), peer::message::bounce, value(own.handle()), round),
              round + 100 + 1);
  }
  // A plain send after the nested ones still finds its own answer.
  EXPECT_EQ(sendToPeer(peer.top(), peer::message::echo, 0, 9), 10);
}

INSTANTIATE_TEST_SUITE_P(Waits, CrossProcessWait,
                         ::testing::Values(Wait{"unbounded", false}, Wait{"bounded", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::testing
