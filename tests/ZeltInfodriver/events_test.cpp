// Adding, removing and raising handlers, raised through the protected raisers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using EventsTest = PublicClassTest;

TEST_F(EventsTest, EveryEventReachesItsHandlersWithItsArguments) {
  RaisingInfodriver driver;
  recorder.addTo(driver);
  driver.raise_ConnectedEvent(12);
  driver.raise_DisconnectedEvent(0xFFFFFFFF);
  driver.raise_SlotRequestEvent(12, 3, u"on \u20AC");
  driver.raise_ClientMessageEvent(3, 12, u"hello world", u"h1", u"r1");
  driver.raise_RedundancyStateEvent(12, eRedundancyState::tx);
  driver.raise_RedundancyStateEvent(12, static_cast<eRedundancyState>(7));
  EXPECT_EQ(log.events(), (Events{"ConnectedEvent 12", "DisconnectedEvent 4294967295",
                                  "SlotRequestEvent 12 3 'on \\u20AC'",
                                  "ClientMessageEvent 3 12 'hello world' 'h1' 'r1'",
                                  "RedundancyStateEvent 12 2", "RedundancyStateEvent 12 7"}));
}

TEST_F(EventsTest, WithoutHandlersARaiseDoesNothing) {
  RaisingInfodriver driver;
  driver.raise_SlotRequestEvent(12, 3, u"x");
  recorder.addTo(driver);
  driver.remove_SlotRequestEvent({&recorder, &Recorder::slotRequest});
  driver.raise_SlotRequestEvent(12, 3, u"x");
  EXPECT_EQ(log.events(), Events{});
}

// Added twice, called twice; removed once, called once; removing what was never added, or an
// empty delegate, and adding an empty one change nothing.
TEST_F(EventsTest, AHandlerAddedTwiceIsCalledTwiceUntilRemoved) {
  RaisingInfodriver driver;
  Recorder other(log);
  const ZeltInfodriver::SlotRequestDelegate handler{&recorder, &Recorder::slotRequest};
  driver.add_SlotRequestEvent(handler);
  driver.add_SlotRequestEvent({&recorder, &Recorder::slotRequest});
  driver.add_SlotRequestEvent({});
  driver.raise_SlotRequestEvent(12, 1, u"a");
  EXPECT_EQ(log.events().size(), 2u);

  log.clear();
  driver.remove_SlotRequestEvent(handler);
  driver.remove_SlotRequestEvent({&other, &Recorder::slotRequest});
  driver.remove_SlotRequestEvent({});
  driver.raise_SlotRequestEvent(12, 2, u"b");
  EXPECT_EQ(log.events(), Events{"SlotRequestEvent 12 2 'b'"});

  log.clear();
  driver.remove_SlotRequestEvent(handler);
  driver.remove_SlotRequestEvent(handler);
  driver.raise_SlotRequestEvent(12, 3, u"c");
  EXPECT_EQ(log.events(), Events{});
}

// Removal takes out the last equal handler: the order of the others stays.
TEST_F(EventsTest, RemovalTakesTheLastEqualHandler) {
  RaisingInfodriver driver;
  int step = 0;
  std::vector<std::string> order;
  const ZeltInfodriver::ConnectedDelegate a{[&](std::uint32_t) { order.push_back("a"); }};
  const ZeltInfodriver::ConnectedDelegate b{
      [&](std::uint32_t) { order.push_back("b" + std::to_string(step++)); }};
  for (const auto& handler : {a, b, a, b}) driver.add_ConnectedEvent(handler);
  driver.remove_ConnectedEvent(a);
  driver.raise_ConnectedEvent(1);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b0", "b1"}));
}

// A raise calls the list it read when it began.
TEST_F(EventsTest, HandlersChangedDuringARaiseCountFromTheNextRaise) {
  RaisingInfodriver driver;
  const ZeltInfodriver::ConnectedDelegate late{&recorder, &Recorder::connected};
  const ZeltInfodriver::ConnectedDelegate removed{&recorder, &Recorder::disconnected};
  const ZeltInfodriver::ConnectedDelegate changer{[&](std::uint32_t device) {
    log.add("changer " + std::to_string(device));
    driver.add_ConnectedEvent(late);
    driver.remove_ConnectedEvent(removed);
  }};
  driver.add_ConnectedEvent(changer);
  driver.add_ConnectedEvent(removed);
  driver.raise_ConnectedEvent(1);
  EXPECT_EQ(log.events(), (Events{"changer 1", "DisconnectedEvent 1"}));

  log.clear();
  driver.remove_ConnectedEvent(changer);
  driver.raise_ConnectedEvent(2);
  EXPECT_EQ(log.events(), (Events{"ConnectedEvent 2"}));
}

// Other threads add and remove handlers of every event while this one raises them: each raise
// sees a whole list, the handler kept throughout is called by every raise, and the handlers
// that come and go leave nothing behind.
TEST_F(EventsTest, HandlersComeAndGoFromOtherThreadsWhileEventsAreRaised) {
  RaisingInfodriver driver;
  std::atomic<int> steady{0};
  std::atomic<int> transient{0};
  driver.add_SlotRequestEvent(
      {[&](std::uint32_t, std::uint32_t, const std::u16string&) { ++steady; }});
  std::atomic<bool> stop{false};
  std::vector<std::thread> changers;
  for (int t = 0; t < 4; ++t) {
    changers.emplace_back([&] {
      const ZeltInfodriver::SlotRequestDelegate slot{
          [&](std::uint32_t, std::uint32_t, const std::u16string&) { ++transient; }};
      const ZeltInfodriver::ConnectedDelegate connected{[&](std::uint32_t) { ++transient; }};
      while (!stop) {
        driver.add_SlotRequestEvent(slot);
        driver.add_ConnectedEvent(connected);
        driver.remove_SlotRequestEvent(slot);
        driver.remove_ConnectedEvent(connected);
      }
    });
  }
  constexpr int raises = 2000;
  for (int n = 0; n < raises; ++n) {
    driver.raise_SlotRequestEvent(12, 1, u"v");
    driver.raise_ConnectedEvent(12);
  }
  stop = true;
  for (auto& changer : changers) changer.join();

  EXPECT_EQ(steady, raises);
  const int before = transient;
  driver.raise_SlotRequestEvent(12, 1, u"v");
  driver.raise_ConnectedEvent(12);
  EXPECT_EQ(transient, before);
  EXPECT_EQ(steady, raises + 1);
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
