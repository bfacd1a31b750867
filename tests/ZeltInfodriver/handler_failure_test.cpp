// An event handler that throws while the window's messages are dispatched: the exception stops
// at the window procedure with a diagnostic line, never crosses the system's frames (which on
// Windows ends the process), and comes out of the library's own dispatch call when one runs.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "host_messages.h"
#include "host_thread.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace hostlink;
using namespace std::chrono_literals;

// A driver of device 12 on a host on this thread, whose slot-request handler throws for index 1
// and records every other request.
class HandlerFailureTest : public PublicClassTest {
 protected:
  void SetUp() override {
    PublicClassTest::SetUp();
    driver.add_SlotRequestEvent(
        {[this](std::uint32_t, std::uint32_t index, const std::u16string& value) {
          if (index == 1) throw std::runtime_error("no slot one");
          if (index == 2) throw 42;
          recorder.slotRequest(12, index, value);
        }});
    ASSERT_FALSE(driver.connect(12));
    clientWindow = host.registration(12)->clientWindow;
    debugLines.clear();
  }
  void slotRequest(int index) {
    host.sendThroughInterface(clientWindow, IDRV_SLOT_REQUEST, index, "v");
  }

  host::HostEmulator host{{12}, host::Answers{.maxIndexes = 4096}};
  ZeltInfodriver driver;
  platform::WindowHandle clientWindow = nullptr;
};

const char* const rethrownLine =
    "ccInfodriver: An event handler failed: no slot one; rethrown by the dispatch call\n";

TEST_F(HandlerFailureTest, DispatchMessagesUntilRethrowsTheHandlersException) {
  slotRequest(1);
  slotRequest(3);
  EXPECT_THROW(
      {
        try {
          ZeltInfodriver::dispatchMessagesUntil([] { return false; }, 10s);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "no slot one");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(debugLines.events(), Events{rethrownLine});
  // The request behind the failed one is still delivered, by the next dispatch.
  EXPECT_TRUE(ZeltInfodriver::dispatchMessagesUntil([&] { return !log.events().empty(); }, 10s));
  EXPECT_EQ(log.events(), Events{"SlotRequestEvent 12 3 'v'"});
}

TEST_F(HandlerFailureTest, DispatchPendingMessagesRethrowsWhateverTheHandlerThrew) {
  slotRequest(2);
  slotRequest(3);
  EXPECT_THROW(ZeltInfodriver::dispatchPendingMessages(), int);
  EXPECT_EQ(debugLines.events(),
            Events{"ccInfodriver: An event handler failed: an exception of no standard type; "
                   "rethrown by the dispatch call\n"});
  ZeltInfodriver::dispatchPendingMessages();
  EXPECT_EQ(log.events(), Events{"SlotRequestEvent 12 3 'v'"});
}

// The application's own loop: the exception ends at the window procedure, with its line, and
// the loop goes on.
TEST_F(HandlerFailureTest, WithoutTheLibrarysDispatchTheFailureEndsAtTheWindow) {
  slotRequest(1);
  slotRequest(3);
  platform::Message message;
  while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
  EXPECT_EQ(debugLines.events(),
            Events{"ccInfodriver: An event handler failed: no slot one; no dispatch call of the "
                   "library runs to rethrow it\n"});
  EXPECT_EQ(log.events(), Events{"SlotRequestEvent 12 3 'v'"});
  // Nothing is left over for a later dispatch call to throw.
  EXPECT_NO_THROW(ZeltInfodriver::dispatchPendingMessages());
}

// Two failures before the dispatch call regains control: a handler's send runs a handler that
// throws, then the first handler throws too. The first is rethrown; the second leaves its line.
TEST_F(HandlerFailureTest, OfTwoFailuresTheFirstIsRethrown) {
  driver.add_RedundancyStateEvent(
      {[](std::uint32_t, eRedundancyState) { throw std::logic_error("inner"); }});
  driver.add_SlotRequestEvent({[this](std::uint32_t, std::uint32_t index, const std::u16string&) {
    if (index != 4) return;
    host.sendToClient(clientWindow, IDRV_SET_RX, 0, 0);
    throw std::runtime_error("outer");
  }});
  slotRequest(4);
  EXPECT_THROW(ZeltInfodriver::dispatchPendingMessages(), std::logic_error);
  EXPECT_EQ(debugLines.events(),
            (Events{"ccInfodriver: An event handler failed: inner; rethrown by the dispatch call\n",
                    "ccInfodriver: An event handler failed: outer; a failure before it waits to "
                    "be rethrown\n"}));
  EXPECT_EQ(driver.redundancyState(), eRedundancyState::rx);
}

// A message that another thread sends while the dispatch call waits: its handler's exception
// comes out of the dispatch call, and the sender still gets an answer, 0 for the failed one.
TEST_F(PublicClassTest, AFailureInAMessageSentFromAnotherThreadIsRethrown) {
  host::HostThread hostThread{{12}};
  ZeltInfodriver driver;
  ASSERT_FALSE(driver.connect(12, eIpcType::wm));
  driver.add_RedundancyStateEvent(
      {[](std::uint32_t, eRedundancyState) { throw std::runtime_error("not tx"); }});
  const auto clientWindow = hostThread.host().registration(12)->clientWindow;
  platform::MessageResult answer = -1;
  std::thread sender([&] {
    hostThread.run([&](host::HostEmulator& host) {
      answer = host.sendToClient(clientWindow, IDRV_REQUEST_TX, 0, 0);
    });
  });
  EXPECT_THROW(ZeltInfodriver::dispatchMessagesUntil([] { return false; }, 10s),
               std::runtime_error);
  sender.join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(driver.redundancyState(), eRedundancyState::tx) << "the state changes before the event";
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
