// Whether a procedure runs for another thread's send: what lets a window refuse a pointer that
// only means something inside its own thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform.h"
#include "test_window.h"

namespace platform::testing {
namespace {

struct Observed {
  bool direct = true;
  bool foreign = false;
  bool nestedSameThread = false;
  bool posted = true;
};

TEST(InSendMessage, TellsForeignSendsFromOwnSendsAndPosts) {
  constexpr MessageId nested = testMessage + 1;
  constexpr MessageId posted = testMessage + 2;
  Observed seen;
  OwnedWindow window(
      [&](WindowHandle self, MessageId id, WParam wParam, LParam) -> std::optional<MessageResult> {
        if (id == testMessage && wParam == 0) seen.direct = inSendMessage();
        if (id == testMessage && wParam == 1) {
          seen.foreign = inSendMessage();
          sendMessage(self, nested, 0, 0);
        }
        if (id == nested) seen.nestedSameThread = inSendMessage();
        if (id == posted) seen.posted = inSendMessage();
        return std::nullopt;
      });
  EXPECT_FALSE(inSendMessage());
  sendMessage(window.handle(), testMessage, 0, 0);
  std::thread other([&] { sendMessage(window.handle(), testMessage, 1, 0); });
  const bool answered = pumpMessagesUntil([&] { return seen.foreign; }, std::chrono::seconds(10));
  other.join();
  postMessage(window.handle(), posted, 0, 0);
  Message message;
  while (peekMessage(message, true)) dispatchMessage(message);

  EXPECT_TRUE(answered);
  EXPECT_FALSE(seen.direct);
  EXPECT_TRUE(seen.foreign);
  // A same-thread send inside a foreign one calls the procedure directly: still in that send.
  EXPECT_TRUE(seen.nestedSameThread);
  EXPECT_FALSE(seen.posted);
  EXPECT_FALSE(inSendMessage());
}

}  // namespace
}  // namespace platform::testing
