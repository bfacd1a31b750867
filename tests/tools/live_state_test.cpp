// The web view's picture of the host, fed as the console feeds it: the host's trace, its slot
// store and the commands run, with the demo's infodriver connected.
#include "live_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "command_runner.h"
#include "demo_infodriver.h"
#include "dispatching.h"
#include "host_messages.h"
#include "host_thread.h"
#include "own_configuration.h"

namespace console {
namespace {

using namespace hostlink;

// Connects demo infodrivers to a host on its own thread and checks the picture LiveState keeps of
// it: device states, event feed, slot pages and message rate. Trace entries reach live through the
// session's traceEntry callback, slot writes through the slot store's change listener. Commands
// run on a side thread while the test's thread dispatches for the drivers. Members are built in
// the order declared, so the host exists before live, and live before the session that feeds it.
class LiveStateTest : public ::testing::Test {
 protected:
  explicit LiveStateTest(std::size_t feedCapacity = LiveState::defaultFeedCapacity)
      : live(hostThread.host(), {12, 13}, feedCapacity) {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    platform::setDebugOutputSink([](const std::string&) {});
    // Set in the body, when live is already built, since the listener writes to it. The host is
    // declared before live and so outlives it, which is why the destructor has to take the
    // listener away again.
    hostThread.host().slots().setChangeListener(
        [this](int device, int index, std::string_view value) {
          live.slotChanged(device, index, value);
        });
  }
  ~LiveStateTest() override {
    // The drivers go first, while the listener, the session and the host still stand, so whatever
    // their leaving sets off finds a whole fixture.
    drivers.clear();
    hostThread.host().slots().setChangeListener(nullptr);
    platform::setDebugOutputSink(nullptr);
  }
  demo::DemoInfodriver& connect(
      int device, ZeltInfodriverLibrary::eIpcType ipc = ZeltInfodriverLibrary::eIpcType::vek) {
    // Held by pointer, so a reference handed out earlier stays good when the vector grows with the
    // next connect.
    auto& driver = *drivers.emplace_back(std::make_unique<demo::DemoInfodriver>([](auto&) {}));
    // The result of connect is false on success. A failure is recorded, but the driver is returned
    // all the same.
    EXPECT_FALSE(driver.driver().connect(static_cast<std::uint32_t>(device), ipc));
    return driver;
  }
  // The drivers live on this thread, which dispatches while a line runs on a side thread
  // (whileDispatching), and goes on a little after each command for the work it queued.
  SessionSettings sessionSettings() {
    SessionSettings settings;
    settings.afterCommand = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    settings.traceEntry = [this](const host::TraceEntry& entry) { live.traceAdded(entry); };
    return settings;
  }
  CommandReply run(const std::string& line) {
    return testing::whileDispatching([&] { return runner(line); });
  }
  // The reference points into states, which the next call replaces, so it must be used before
  // stateOf is called again. A device that is not listed throws, which fails the test.
  const DeviceState& stateOf(int device) {
    states = live.deviceStates();
    for (const auto& state : states) {
      if (state.device == device) return state;
    }
    throw std::logic_error("device not shown");
  }

  support::testing::OwnConfiguration configuration;
  host::HostThread hostThread{{12, 13}};
  LiveState live;
  Session session{hostThread, sessionSettings()};
  CommandRunner runner = makeCommandRunner(session, {&live});
  std::vector<std::unique_ptr<demo::DemoInfodriver>> drivers;
  std::vector<DeviceState> states;
};

TEST_F(LiveStateTest, ShowsRegistrationRedundancyAndHealthPerDevice) {
  EXPECT_FALSE(stateOf(12).registration);
  connect(12);
  auto& thirteen = connect(13);
  EXPECT_TRUE(stateOf(12).registration);
  EXPECT_EQ(stateOf(12).redundancy, Redundancy::rx) << "the host's answer to the query";
  EXPECT_EQ(stateOf(12).health, Health::unknown) << "not asked yet";

  run("request tx 13");
  EXPECT_EQ(stateOf(13).redundancy, Redundancy::tx);
  EXPECT_EQ(stateOf(12).redundancy, Redundancy::rx) << "the answer belongs to the device asked";
  run("health 13");
  EXPECT_EQ(stateOf(13).health, Health::ok);
  run("request rx 13");
  EXPECT_EQ(stateOf(13).redundancy, Redundancy::rx);
  // From here on the driver counts as failed: the health answer changes, and the tx request is
  // refused, so the rx from the request before it stays.
  thirteen.driver().setDriverState(ZeltInfodriverLibrary::eDriverState::fail, false, false);
  run("health 13");
  EXPECT_EQ(stateOf(13).health, Health::failed);
  run("request tx 13");
  EXPECT_EQ(stateOf(13).redundancy, Redundancy::rx) << "a failed driver refuses";
  // Only 13 was asked for its health, so an answer filed under the wrong device would show here.
  EXPECT_EQ(stateOf(12).health, Health::unknown);
  // The driver's own change, which it reports.
  thirteen.driver().setRedundancyState(ZeltInfodriverLibrary::eRedundancyState::tx, false);
  EXPECT_EQ(stateOf(13).redundancy, Redundancy::tx);
}

// Traffic is filtered by device in the page: each event names the device it belongs to. (The
// host tells two drivers of one process apart by their windows on the copy-data route only.)
TEST_F(LiveStateTest, EachEventNamesItsDevice) {
  connect(12, ZeltInfodriverLibrary::eIpcType::wm);
  connect(13, ZeltInfodriverLibrary::eIpcType::wm);
  // Taken after both drivers have connected, so the page begins with what the two slot commands
  // caused.
  const auto start = live.lastSequence();
  run("slot wm 12 4 twelve");
  run("slot vek 13 4 thirteen");
  const auto page = live.eventsAfter(start, 1000);
  ASSERT_FALSE(page.events.empty());
  EXPECT_EQ(page.missed, 0u);
  int slotEvents = 0;
  for (const auto& event : page.events) {
    // The expected device is told from the text: "twelve" means 12, anything else 13. Slot events
    // carry the written value as their text, so they can be placed this way; other events are
    // checked only if they have a text.
    const int device = event.entry.text == "twelve" ? 12 : 13;
    if (event.kind == FeedEvent::Kind::slot) {
      ++slotEvents;
      EXPECT_EQ(event.device, device);
      EXPECT_EQ(event.index, 4);
    } else if (!event.entry.text.empty()) {
      EXPECT_EQ(event.device, device) << event.entry;
    }
  }
  EXPECT_EQ(slotEvents, 2);
}

TEST_F(LiveStateTest, PagesThroughSlotsInIndexOrder) {
  connect(12);
  for (const int index : {9, 2, 5, 7, 1}) {
    hostThread.host().slots().set(12, index, "v" + std::to_string(index));
  }
  // The sixth write goes to an index already there, so it raises that slot's change count to 2 and
  // leaves the total at 5.
  hostThread.host().slots().set(12, 5, "again");
  std::vector<int> seen;
  std::optional<int> after = 0;
  while (after) {
    // The start is exclusive, and nextAfter is the last index shown while more remain. With a
    // limit of 2 the pages hold 1 and 2, then 5 and 7, then 9, whose empty nextAfter ends the
    // loop.
    const auto page = live.slots(12, *after, 2);
    EXPECT_EQ(page.total, 5u);
    for (const auto& [index, slot] : page.slots) seen.push_back(index);
    after = page.nextAfter;
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 5, 7, 9}));
  // Copied out because the page is a temporary. There is no slot 4 to start from, so the page
  // begins with the next index above it.
  const auto five = live.slots(12, 4, 1).slots.at(0).second;
  EXPECT_EQ(five.value, "again");
  EXPECT_EQ(five.changes, 2u);
  EXPECT_EQ(live.slots(13, 0, 10).total, 0u);
  EXPECT_EQ(live.slots(99, 0, 10).total, 0u) << "a device not served has none";
}

// Pages longer than what a reader copies at one hold of the table's lock, from anywhere in it.
TEST_F(LiveStateTest, PagesOfManySlotsAreWholeAndInOrder) {
  constexpr int slots = 100;
  for (int index = 1; index <= slots; ++index) {
    // Indices run 3, 6, 9 up to 300 with the values 1 to 100, so a page can also be asked to start
    // between two slots.
    hostThread.host().slots().set(12, 3 * index, std::to_string(index));
  }
  struct Case {
    int after;
    std::size_t limit;
    int first;  // the first index shown
    std::size_t shown;
    std::optional<int> nextAfter;
  };
  // After 4 the first index is 6 and the fortieth is 6 + 39 * 3 = 123, with more to come, so
  // nextAfter is 123. After 250, (300 - 252) / 3 + 1 = 17 slots are left, fewer than the limit, so
  // there is no next page. After 300 the page is empty, yet total still counts all 100.
  for (const auto& test : std::vector<Case>{{0, 1, 3, 1, 3},
                                            {0, 16, 3, 16, 48},
                                            {0, 17, 3, 17, 51},
                                            {0, 1000, 3, 100, std::nullopt},
                                            {4, 40, 6, 40, 123},
                                            {250, 40, 252, 17, std::nullopt},
                                            {255, 1000, 258, 15, std::nullopt},
                                            {300, 10, 0, 0, std::nullopt}}) {
    const auto page = live.slots(12, test.after, test.limit);
    EXPECT_EQ(page.total, std::size_t{slots});
    ASSERT_EQ(page.slots.size(), test.shown) << "after " << test.after << " limit " << test.limit;
    for (std::size_t i = 0; i < page.slots.size(); ++i) {
      const int index = test.first + 3 * static_cast<int>(i);
      EXPECT_EQ(page.slots[i].first, index) << "after " << test.after << " limit " << test.limit;
      EXPECT_EQ(page.slots[i].second.value, std::to_string(index / 3));
    }
    EXPECT_EQ(page.nextAfter, test.nextAfter) << "after " << test.after << " limit " << test.limit;
  }
}

TEST_F(LiveStateTest, CountsMessagesOfTheCurrentSecond) {
  // No driver has connected, so every second still counts zero.
  EXPECT_EQ(live.messageRate(), std::vector<std::uint64_t>(LiveState::rateSeconds, 0));
  for (int i = 0; i < 25; ++i) hostThread.host().trace().add(host::Direction::sent, 0x400, 0, 0);
  const auto rate = live.messageRate();
  ASSERT_EQ(rate.size(), static_cast<std::size_t>(LiveState::rateSeconds));
  // The second may have turned while they were added.
  EXPECT_EQ(rate[rate.size() - 2] + rate.back(), 25u);
}

class SmallFeedTest : public LiveStateTest {
 protected:
  SmallFeedTest() : LiveStateTest(8) {}
};

// A reader that fell behind learns how many events it missed and goes on from the oldest kept.
TEST_F(SmallFeedTest, AReaderThatFellBehindIsToldWhatItMissed) {
  const auto start = live.lastSequence();
  for (int i = 0; i < 20; ++i) {
    hostThread.host().trace().add(host::Direction::sent, 0x400, static_cast<platform::WParam>(i),
                                  0);
  }
  const auto page = live.eventsAfter(start, 100);
  // The 20 events have the sequences start + 1 to start + 20. The feed keeps the last 8, from
  // start + 13 on, so 12 are gone.
  EXPECT_EQ(page.missed, 12u);
  ASSERT_EQ(page.events.size(), 8u);
  for (std::size_t i = 0; i < page.events.size(); ++i) {
    EXPECT_EQ(page.events[i].sequence, start + 13 + i);
    // wParam was the loop counter, one less than the event's distance from start: the event at
    // start + 13 carries 12.
    EXPECT_EQ(page.events[i].entry.wParam, 12 + i);
  }
  // This reader is still within what is kept: its next event, start + 16, lies above the oldest,
  // start + 13, so it missed nothing and only the limit cuts the page.
  const auto limited = live.eventsAfter(start + 15, 3);
  EXPECT_EQ(limited.missed, 0u);
  ASSERT_EQ(limited.events.size(), 3u);
  EXPECT_EQ(limited.events.front().sequence, start + 16);
  EXPECT_TRUE(live.eventsAfter(live.lastSequence(), 100).events.empty());
}

}  // namespace
}  // namespace console
