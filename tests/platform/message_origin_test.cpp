// What a procedure can learn of where the message it handles came from: a send of its own
// thread, another thread's send during a watch, or neither (posted, or a direct call); and which
// process owns a window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform.h"
#include "test_window.h"

namespace platform::testing {
namespace {

constexpr MessageId probe = testMessage + 3;
constexpr LParam someText = 0x5A5A;

struct Answers {
  bool own = false;
  bool ownAgain = false;
  bool foreign = false;
  bool foreignAgain = false;
};

// Sends from a thread of its own and dispatches here until it is answered.
void sendFromAnotherThread(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  std::atomic<bool> done{false};
  std::thread sender([&] {
    sendMessage(window, id, wParam, lParam);
    done = true;
    postMessage(window, message::user + 0x77, 0, 0);
  });
  pumpMessagesUntil([&] { return done.load(); }, std::chrono::seconds(10));
  sender.join();
}

void dispatchPosted() {
  Message message;
  while (peekMessage(message, true)) dispatchMessage(message);
}

// Each way a message can reach the procedure, asked twice: only a send of this thread's own is
// one, once; only another thread's during a watch is foreign, once.
TEST(MessageOrigin, OnlyTheVeryMessageOfEachDeliveryIsOwnedOrForeign) {
  std::vector<Answers> seen;
  OwnedWindow window([&](WindowHandle self, MessageId id, WParam wParam,
                         LParam lParam) -> std::optional<MessageResult> {
    if (id != probe) return std::nullopt;
    Answers answers;
    answers.own = isOwnThreadSend(self, id, wParam, lParam);
    answers.ownAgain = isOwnThreadSend(self, id, wParam, lParam);
    answers.foreign = isForeignSend(self, id, wParam, lParam);
    answers.foreignAgain = isForeignSend(self, id, wParam, lParam);
    seen.push_back(answers);
    return 0;
  });
  struct Case {
    const char* how;
    std::function<void()> deliver;
    Answers expected;
  };
  const auto handle = window.handle();
  const Case cases[] = {
      {"own send", [&] { sendMessage(handle, probe, 1, someText); }, {true, false, false, false}},
      {"own send, watched",
       [&] {
         const ForeignSendWatch watch;
         sendMessage(handle, probe, 1, someText);
       },
       {true, false, false, false}},
      {"another thread's send", [&] { sendFromAnotherThread(handle, probe, 1, someText); }, {}},
      {"another thread's send, watched",
       [&] {
         const ForeignSendWatch watch;
         sendFromAnotherThread(handle, probe, 1, someText);
       },
       {false, false, true, false}},
      {"posted",
       [&] {
         postMessage(handle, probe, 1, someText);
         dispatchPosted();
       },
       {}},
      {"posted, watched",
       [&] {
         const ForeignSendWatch watch;
         postMessage(handle, probe, 1, someText);
         dispatchPosted();
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    seen.clear();
    c.deliver();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].own, c.expected.own);
    EXPECT_EQ(seen[0].ownAgain, c.expected.ownAgain);
    EXPECT_EQ(seen[0].foreign, c.expected.foreign);
    EXPECT_EQ(seen[0].foreignAgain, c.expected.foreignAgain);
  }
}

// While the procedure of an own send waits in a send of its own, another thread sends a message
// with the very same parameters, and a posted copy is dispatched there: neither passes for the
// own send, which the procedure claimed as it started.
TEST(MessageOrigin, AMessageArrivingMeanwhileDoesNotPassForTheOwnSend) {
  std::vector<bool> answers;
  bool outerRunning = false;
  OwnedWindow window([&](WindowHandle self, MessageId id, WParam wParam,
                         LParam lParam) -> std::optional<MessageResult> {
    if (id != probe) return std::nullopt;
    answers.push_back(isOwnThreadSend(self, id, wParam, lParam));
    if (!outerRunning) {
      outerRunning = true;
      sendFromAnotherThread(self, id, wParam, lParam);
      postMessage(self, id, wParam, lParam);
      dispatchPosted();
    }
    return 0;
  });
  sendMessage(window.handle(), probe, 1, someText);
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
}

TEST(WindowProcess, WindowsOfOneProcessShareItsNumber) {
  OwnedWindow first([](WindowHandle, MessageId, WParam, LParam) { return std::nullopt; });
  OwnedWindow second([](WindowHandle, MessageId, WParam, LParam) { return std::nullopt; },
                     WindowKind::hiddenTopLevel);
  WindowThread onAnotherThread(
      [](WindowHandle, MessageId, WParam, LParam) { return std::nullopt; });
  const auto process = windowProcess(first.handle());
  EXPECT_NE(process, 0u);
  EXPECT_EQ(windowProcess(second.handle()), process);
  EXPECT_EQ(windowProcess(onAnotherThread.handle()), process);
  const auto number = reinterpret_cast<std::uintptr_t>(second.handle()) & 0xFFFF;
  EXPECT_EQ(windowProcess(reinterpret_cast<WindowHandle>(number)), process) << "16-bit form";
  WindowHandle gone = nullptr;
  {
    OwnedWindow brief([](WindowHandle, MessageId, WParam, LParam) { return std::nullopt; });
    gone = brief.handle();
  }
  EXPECT_EQ(windowProcess(gone), 0u);
  EXPECT_EQ(windowProcess(nullptr), 0u);
  EXPECT_EQ(windowProcess(broadcastWindow), 0u);
}

}  // namespace
}  // namespace platform::testing
