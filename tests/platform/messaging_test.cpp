#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "test_window.h"

namespace platform::testing {
namespace {

using namespace std::chrono_literals;

// An event log that several threads append to.
class Log {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

Handler answer(MessageResult result) {
  return [result](WindowHandle, MessageId id, WParam, LParam) -> std::optional<MessageResult> {
    if (id == testMessage) return result;
    return std::nullopt;
  };
}

TEST(Sending, OnTheOwnerThreadCallsTheProcedureDirectly) {
  std::thread::id handledOn;
  WindowHandle seenWindow = nullptr;
  OwnedWindow window([&](WindowHandle self, MessageId id, WParam wParam,
                         LParam lParam) -> std::optional<MessageResult> {
    if (id != testMessage) return std::nullopt;
    handledOn = std::this_thread::get_id();
    seenWindow = self;
    return static_cast<MessageResult>(wParam + static_cast<WParam>(lParam));
  });
  ASSERT_NE(window.handle(), nullptr);
  EXPECT_EQ(sendMessage(window.handle(), testMessage, 40, 2), 42);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
  EXPECT_EQ(seenWindow, window.handle());
}

TEST(Sending, ToAnotherThreadBlocksUntilItsProcedureHasAnswered) {
  std::atomic<bool> handlerFinished{false};
  std::thread::id handledOn;
  WindowThread worker(
      [&](WindowHandle, MessageId id, WParam wParam, LParam) -> std::optional<MessageResult> {
        if (id != testMessage) return std::nullopt;
        handledOn = std::this_thread::get_id();
        std::this_thread::sleep_for(20ms);  // the sender must still be waiting after this
        handlerFinished = true;
        return static_cast<MessageResult>(wParam * 2);
      });
  EXPECT_EQ(sendMessage(worker.handle(), testMessage, 21, 0), 42);
  EXPECT_TRUE(handlerFinished);
  EXPECT_EQ(handledOn, worker.threadId());
}

// The sender's window and the worker's window send to each other while each waits in a send:
// every level is handled on its own window's thread, innermost first.
TEST(Sending, NestsInBothDirectionsWhileWaiting) {
  Log log;
  WindowHandle mine = nullptr;
  WindowHandle theirs = nullptr;
  const auto mainThread = std::this_thread::get_id();
  const auto relay = [&](const char* name, WindowHandle* other) {
    return [&, name, other](WindowHandle, MessageId id, WParam depth,
                            LParam) -> std::optional<MessageResult> {
      if (id != testMessage) return std::nullopt;
      const MessageResult inner = depth == 0 ? 0 : sendMessage(*other, testMessage, depth - 1, 0);
      const char* thread = std::this_thread::get_id() == mainThread ? "@main" : "@worker";
      log.add(std::string(name) + std::to_string(depth) + thread);
      return inner * 10 + static_cast<MessageResult>(depth);
    };
  };
  OwnedWindow own(relay("own", &theirs));
  WindowThread worker(relay("worker", &mine));
  mine = own.handle();
  theirs = worker.handle();

  EXPECT_EQ(sendMessage(theirs, testMessage, 5, 0), 12345);
  EXPECT_EQ(log.entries(),
            (std::vector<std::string>{"own0@main", "worker1@worker", "own2@main", "worker3@worker",
                                      "own4@main", "worker5@worker"}));
}

TEST(Sending, WaitingSenderHandlesSentButNotPostedMessages) {
  Log log;
  WindowHandle mine = nullptr;
  OwnedWindow own(
      [&](WindowHandle, MessageId id, WParam wParam, LParam) -> std::optional<MessageResult> {
        if (id != testMessage) return std::nullopt;
        log.add(wParam == 1 ? "posted" : "sent back");
        return 0;
      });
  mine = own.handle();
  WindowThread worker(
      [&](WindowHandle, MessageId id, WParam, LParam) -> std::optional<MessageResult> {
        if (id != testMessage) return std::nullopt;
        sendMessage(mine, testMessage, 2, 0);
        return 0;
      });

  ASSERT_TRUE(postMessage(mine, testMessage, 1, 0));
  sendMessage(worker.handle(), testMessage, 0, 0);
  log.add("send returned");
  pumpMessagesUntil([&] { return log.entries().size() == 3; }, 5s);
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"sent back", "send returned", "posted"}));
}

// Senders that contend for one receiver each get the answer to their own message, every
// message reaching the procedure once: whichever way a send waits, no answer goes astray.
TEST(Sending, FromManyThreadsAtOnceEachGetsTheAnswerToItsOwnMessage) {
  constexpr int senderCount = 4;
  constexpr int sendsEach = 3000;
  std::atomic<int> handled{0};
  WindowThread receiver([&](WindowHandle, MessageId id, WParam wParam,
                            LParam lParam) -> std::optional<MessageResult> {
    if (id != testMessage) return std::nullopt;
    ++handled;
    return static_cast<MessageResult>(wParam) * senderCount + lParam;
  });
  std::vector<int> wrongAnswers(senderCount, 0);
  std::vector<std::thread> senders;
  for (int sender = 0; sender < senderCount; ++sender) {
    senders.emplace_back([&, sender] {
      for (int i = 1; i <= sendsEach; ++i) {
        const auto expected = static_cast<MessageResult>(i) * senderCount + sender;
        if (sendMessage(receiver.handle(), testMessage, static_cast<WParam>(i), sender) !=
            expected) {
          ++wrongAnswers[static_cast<std::size_t>(sender)];
        }
      }
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(wrongAnswers, std::vector<int>(senderCount, 0));
  EXPECT_EQ(handled.load(), senderCount * sendsEach);
}

TEST(Sending, ToAWindowThatIsGoneReturnsZero) {
  WindowHandle destroyed = nullptr;
  {
    OwnedWindow window(answer(7));
    destroyed = window.handle();
    ASSERT_EQ(sendMessage(destroyed, testMessage, 0, 0), 7);
  }
  WindowHandle destroyedElsewhere = nullptr;
  {
    WindowThread worker(answer(7));
    destroyedElsewhere = worker.handle();
    ASSERT_EQ(sendMessage(destroyedElsewhere, testMessage, 0, 0), 7);
  }
  for (const auto window : {destroyed, destroyedElsewhere}) {
    EXPECT_FALSE(isWindow(window));
    EXPECT_EQ(sendMessage(window, testMessage, 0, 0), 0);
    EXPECT_FALSE(postMessage(window, testMessage, 0, 0));
  }
  EXPECT_FALSE(isWindow(nullptr));
  EXPECT_EQ(sendMessage(nullptr, testMessage, 0, 0), 0);
}

TEST(Posting, ToNoWindowIsAMessageForTheCallingThread) {
  ASSERT_TRUE(postMessage(nullptr, testMessage, 9, 0));
  Message message;
  ASSERT_TRUE(peekMessage(message, true));
  EXPECT_EQ(message.window, nullptr);
  EXPECT_EQ(message.id, testMessage);
  EXPECT_EQ(message.wParam, 9u);
  EXPECT_EQ(dispatchMessage(message), 0);
}

// The owner never looks at its queue and ends while the send waits for it.
TEST(Sending, ToAThreadThatEndsBeforeAnsweringReturnsZero) {
  std::atomic<bool> handled{false};
  TestWindow state{[&](WindowHandle, MessageId id, WParam, LParam) -> std::optional<MessageResult> {
    if (id == testMessage) handled = true;
    return std::nullopt;
  }};
  std::promise<WindowHandle> created;
  std::thread owner([&] {
    created.set_value(createWindow(testWindowClass(), WindowKind::messageOnly, &state));
    std::this_thread::sleep_for(100ms);
  });
  const auto window = created.get_future().get();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(sendMessage(window, testMessage, 0, 0), 0);
  owner.join();
  EXPECT_FALSE(handled);
  EXPECT_FALSE(isWindow(window));
}

TEST(Sending, TheSixteenBitFormOfAHandleNamesTheSameWindow) {
  std::vector<WindowHandle> seen;
  const auto record = [&](WindowHandle self, MessageId id, WParam,
                          LParam) -> std::optional<MessageResult> {
    if (id != testMessage) return std::nullopt;
    seen.push_back(self);
    return 5;
  };
  OwnedWindow own(record);
  WindowThread worker(record);
  for (const auto window : {own.handle(), worker.handle()}) {
    // Both backends hand out handles whose upper bits are set, or the test would prove nothing.
    ASSERT_NE(reinterpret_cast<std::uintptr_t>(window) >> 16, 0u);
    EXPECT_TRUE(isWindow(fromLow16(window)));
    EXPECT_EQ(sendMessage(fromLow16(window), testMessage, 0, 0), 5);
  }
  EXPECT_EQ(seen, (std::vector<WindowHandle>{own.handle(), worker.handle()}));
}

TEST(Posting, KeepsOrderAndQuitEndsTheLoopWithItsCode) {
  std::vector<WParam> order;
  OwnedWindow window(
      [&](WindowHandle, MessageId id, WParam wParam, LParam) -> std::optional<MessageResult> {
        if (id != testMessage) return std::nullopt;
        order.push_back(wParam);
        return 0;
      });
  std::thread poster([&] {
    for (WParam i = 0; i < 100; ++i) ASSERT_TRUE(postMessage(window.handle(), testMessage, i, 0));
  });
  poster.join();
  for (WParam i = 100; i < 200; ++i) ASSERT_TRUE(postMessage(window.handle(), testMessage, i, 0));
  postQuitMessage(7);

  EXPECT_EQ(runMessageLoop(), 7);
  ASSERT_EQ(order.size(), 200u);
  for (WParam i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(Posting, PumpStopsOnItsConditionOrItsTimeout) {
  int delivered = 0;
  OwnedWindow window(
      [&](WindowHandle, MessageId id, WParam, LParam) -> std::optional<MessageResult> {
        if (id == testMessage) ++delivered;
        return std::nullopt;
      });
  std::thread remote([&] { postMessage(window.handle(), testMessage, 0, 0); });
  EXPECT_TRUE(pumpMessagesUntil([&] { return delivered == 1; }, 10s));
  remote.join();

  EXPECT_FALSE(pumpMessagesUntil([] { return false; }, 30ms));
  EXPECT_EQ(delivered, 1);
}

TEST(Posting, PumpLeavesAQuitForTheCallersLoop) {
  postQuitMessage(3);
  EXPECT_FALSE(pumpMessagesUntil([] { return false; }, 5s));
  Message message;
  EXPECT_FALSE(getMessage(message));
  EXPECT_EQ(message.id, message::quit);
  EXPECT_EQ(message.wParam, 3u);
}

// Registered-range messages are broadcast; private ones (WM_USER to 0xBFFF) are not sent to
// anyone, which is how Windows (and Wine, checked here) keep one class's numbers to itself.
TEST(Broadcast, ReachesHiddenTopLevelWindowsButNotMessageOnlyOnes) {
  constexpr MessageId broadcastProbe = 0xC002;
  constexpr MessageId privateProbe = 0x0AA4;
  std::atomic<int> topLevelCalls{0}, remoteTopLevelCalls{0}, messageOnlyCalls{0};
  const auto count = [](std::atomic<int>& calls) {
    return [&calls](WindowHandle, MessageId id, WParam wParam,
                    LParam) -> std::optional<MessageResult> {
      if ((id == broadcastProbe || id == privateProbe) && wParam == 0x5A5A) ++calls;
      return std::nullopt;
    };
  };
  OwnedWindow topLevel(count(topLevelCalls), WindowKind::hiddenTopLevel);
  OwnedWindow messageOnly(count(messageOnlyCalls), WindowKind::messageOnly);
  WindowThread remoteTopLevel(count(remoteTopLevelCalls), WindowKind::hiddenTopLevel);
  ASSERT_NE(topLevel.handle(), nullptr);

  EXPECT_EQ(sendMessage(broadcastWindow, broadcastProbe, 0x5A5A, 0), 1);
  sendMessage(broadcastWindow, privateProbe, 0x5A5A, 0);
  EXPECT_EQ(topLevelCalls, 1);
  EXPECT_EQ(remoteTopLevelCalls, 1);
  EXPECT_EQ(messageOnlyCalls, 0);
}

// WM_COPYDATA carries a pointer that a posted message would outlive, so no post of it succeeds,
// whatever the target, and nothing arrives.
TEST(Posting, CopyDataIsRefusedForEveryTarget) {
  int arrived = 0;
  const auto countCopyData = [&arrived](WindowHandle, MessageId id, WParam,
                                        LParam) -> std::optional<MessageResult> {
    if (id == message::copyData) ++arrived;
    return std::nullopt;
  };
  OwnedWindow own(countCopyData, WindowKind::hiddenTopLevel);
  WindowThread remote(countCopyData);
  CopyDataRecord record{1, 0, nullptr};
  const auto lParam = reinterpret_cast<LParam>(&record);
  for (const auto target :
       {own.handle(), remote.handle(), static_cast<WindowHandle>(nullptr), broadcastWindow}) {
    EXPECT_FALSE(postMessage(target, message::copyData, 0, lParam)) << target;
  }
  sendMessage(remote.handle(), testMessage, 0, 0);  // the remote loop has looked at its queue
  Message message;
  while (peekMessage(message, true)) dispatchMessage(message);
  EXPECT_EQ(arrived, 0);
}

constexpr MessageId registeredProbe = 0xC003;

// Records, in order, which of the windows given received the probe.
class ProbeLog {
 public:
  Handler recorder(int name) {
    return [this, name](WindowHandle, MessageId id, WParam wParam,
                        LParam) -> std::optional<MessageResult> {
      if (id == registeredProbe && wParam == 0x5A5A) order_.push_back(name);
      return std::nullopt;
    };
  }
  std::vector<int> order() const { return order_; }

 private:
  std::vector<int> order_;
};

void dispatchAllPosted() {
  Message message;
  while (peekMessage(message, true)) dispatchMessage(message);
}

// HWND_TOPMOST (all bits set) reaches every top-level window, as HWND_BROADCAST does.
TEST(Broadcast, AHandleWithAllBitsSetIsABroadcastTarget) {
  ProbeLog log;
  OwnedWindow topLevel(log.recorder(1), WindowKind::hiddenTopLevel);
  const auto topmost = reinterpret_cast<WindowHandle>(~std::uintptr_t{0});
  EXPECT_EQ(sendMessage(topmost, registeredProbe, 0x5A5A, 0), 1);
  EXPECT_TRUE(postMessage(topmost, registeredProbe, 0x5A5A, 0));
  dispatchAllPosted();
  EXPECT_EQ(log.order(), (std::vector<int>{1, 1}));
}

TEST(Broadcast, ReachesTheNewestTopLevelWindowFirst) {
  for (const bool post : {false, true}) {
    ProbeLog log;
    OwnedWindow first(log.recorder(1), WindowKind::hiddenTopLevel);
    OwnedWindow second(log.recorder(2), WindowKind::hiddenTopLevel);
    OwnedWindow third(log.recorder(3), WindowKind::hiddenTopLevel);
    if (post) {
      EXPECT_TRUE(postMessage(broadcastWindow, registeredProbe, 0x5A5A, 0));
      dispatchAllPosted();
    } else {
      sendMessage(broadcastWindow, registeredProbe, 0x5A5A, 0);
    }
    EXPECT_EQ(log.order(), (std::vector<int>{3, 2, 1})) << (post ? "posted" : "sent");
  }
}

TEST(Windows, CreationDeliversTheParameterAndDestructionEndsTheHandle) {
  std::vector<MessageId> seen;
  void* parameterSeen = nullptr;
  TestWindow state{[&](WindowHandle window, MessageId id, WParam,
                       LParam lParam) -> std::optional<MessageResult> {
    seen.push_back(id);
    if (id == message::create) parameterSeen = creationParameter(lParam);
    if (id == message::destroy) {
      EXPECT_TRUE(isWindow(window));
    }
    return std::nullopt;
  }};
  const auto window = createWindow(testWindowClass(), WindowKind::messageOnly, &state);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(parameterSeen, &state);
  ASSERT_TRUE(destroyWindow(window));
  EXPECT_FALSE(isWindow(window));
  EXPECT_FALSE(destroyWindow(window));

  // Between these the system may send sizing and activation messages of its own.
  const auto position = [&](MessageId id) { return std::find(seen.begin(), seen.end(), id); };
  EXPECT_LT(position(message::nonClientCreate), position(message::create));
  EXPECT_LT(position(message::create), position(message::destroy));
  EXPECT_LT(position(message::destroy), position(message::nonClientDestroy));
  EXPECT_NE(position(message::nonClientDestroy), seen.end());
}

// Another thread's send waits in the queue of the window's thread while one of the window's
// procedure calls runs; destroying the window there answers that send, and only that one.
TEST(Windows, DestroyingAnswersTheSendsQueuedForItAtOnce) {
  std::atomic<int> reachedProcedure{0};
  const Handler countQueued = [&](WindowHandle, MessageId id, WParam wParam,
                                  LParam) -> std::optional<MessageResult> {
    if (id != testMessage) return std::nullopt;
    if (wParam != 0) ++reachedProcedure;
    return 5;
  };
  OwnedWindow other(countQueued);
  std::future<MessageResult> toDestroyed;
  std::future<MessageResult> toOther;
  bool answeredWhileHandling = false;
  bool otherStillWaiting = false;
  std::vector<std::thread> senders;
  OwnedWindow doomed([&](WindowHandle self, MessageId id, WParam wParam,
                         LParam lParam) -> std::optional<MessageResult> {
    if (id != testMessage || wParam != 0) return countQueued(self, id, wParam, lParam);
    std::promise<MessageResult> destroyedResult;
    std::promise<MessageResult> otherResult;
    toDestroyed = destroyedResult.get_future();
    toOther = otherResult.get_future();
    senders.emplace_back([self, result = std::move(destroyedResult)]() mutable {
      result.set_value(sendMessage(self, testMessage, 1, 0));
    });
    senders.emplace_back([target = other.handle(), result = std::move(otherResult)]() mutable {
      result.set_value(sendMessage(target, testMessage, 2, 0));
    });
    std::this_thread::sleep_for(200ms);  // both sends are queued by now
    EXPECT_TRUE(destroyWindow(self));
    answeredWhileHandling = toDestroyed.wait_for(5s) == std::future_status::ready;
    otherStillWaiting = toOther.wait_for(50ms) == std::future_status::timeout;
    return 7;
  });
  ASSERT_NE(doomed.handle(), nullptr);
  ASSERT_NE(other.handle(), nullptr);

  EXPECT_EQ(sendMessage(doomed.handle(), testMessage, 0, 0), 7);
  EXPECT_TRUE(answeredWhileHandling);
  EXPECT_TRUE(otherStillWaiting);
  ASSERT_TRUE(pumpMessagesUntil([&] { return reachedProcedure == 1; }, 5s));
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(toDestroyed.get(), 0);
  EXPECT_EQ(toOther.get(), 5);
  EXPECT_EQ(reachedProcedure, 1);
}

// Whoever posted them, a destroyed window's messages leave the queue with it; the rest keep
// their order.
TEST(Windows, DestroyingDropsThePostedMessagesOfTheWindow) {
  OwnedWindow kept(nullptr);
  std::optional<OwnedWindow> doomed;
  doomed.emplace(nullptr);
  ASSERT_TRUE(postMessage(doomed->handle(), testMessage, 1, 0));
  ASSERT_TRUE(postMessage(kept.handle(), testMessage, 2, 0));
  std::thread([&] {
    EXPECT_TRUE(postMessage(doomed->handle(), testMessage, 3, 0));
    EXPECT_TRUE(postMessage(kept.handle(), testMessage, 4, 0));
  }).join();
  ASSERT_TRUE(postMessage(nullptr, testMessage, 5, 0));
  ASSERT_TRUE(postMessage(doomed->handle(), testMessage, 6, 0));
  doomed.reset();

  std::vector<std::pair<WindowHandle, WParam>> left;
  Message message;
  while (peekMessage(message, true)) {
    if (message.id == testMessage) left.emplace_back(message.window, message.wParam);
  }
  EXPECT_EQ(left, (std::vector<std::pair<WindowHandle, WParam>>{
                      {kept.handle(), 2}, {kept.handle(), 4}, {nullptr, 5}}));
}

TEST(Windows, OnlyTheOwnerThreadMayDestroyAWindow) {
  WindowThread worker(nullptr);
  EXPECT_FALSE(destroyWindow(worker.handle()));
  EXPECT_TRUE(isWindow(worker.handle()));
}

TEST(Windows, DefaultProcedureDestroysOnClose) {
  OwnedWindow window(nullptr);
  sendMessage(window.handle(), message::close, 0, 0);
  EXPECT_FALSE(isWindow(window.handle()));
}

TEST(Windows, ExtraWordsHoldPointerSizedValues) {
  const char* name = "PlatformTestTwoWords";
  ASSERT_TRUE(registerWindowClass(name, defaultWindowProcedure, 2 * sizeof(void*)));
  const auto window = createWindow(name, WindowKind::messageOnly, nullptr);
  ASSERT_NE(window, nullptr);
  const auto big = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(&name));
  EXPECT_EQ(setWindowWord(window, 0, big), 0);
  EXPECT_EQ(setWindowWord(window, sizeof(void*), -5), 0);
  EXPECT_EQ(windowWord(window, 0), big);
  EXPECT_EQ(setWindowWord(window, sizeof(void*), 9), -5);
  EXPECT_EQ(windowWord(window, 2 * sizeof(void*)), 0);
  destroyWindow(window);
  EXPECT_EQ(windowWord(window, 0), 0);
  EXPECT_TRUE(unregisterWindowClass(name, nullptr));
}

// Any byte offset that leaves room for a word is one, as on Windows: a word written across two
// aligned ones reads back whole, and the words around it see its bytes.
TEST(Windows, ExtraWordsLieAtAnyByteOffset) {
  constexpr int word = sizeof(void*);
  const char* name = "PlatformTestOddWords";
  ASSERT_TRUE(registerWindowClass(name, defaultWindowProcedure, 2 * word + 1));
  const auto window = createWindow(name, WindowKind::messageOnly, nullptr);
  ASSERT_NE(window, nullptr);
  const auto pattern = static_cast<std::intptr_t>(0x1122334455667788ull & ~std::uintptr_t{0});
  EXPECT_EQ(setWindowWord(window, 1, pattern), 0);
  EXPECT_EQ(windowWord(window, 1), pattern);
  EXPECT_EQ(static_cast<std::uintptr_t>(windowWord(window, 0)), static_cast<std::uintptr_t>(pattern)
                                                                    << 8);
  EXPECT_EQ(setWindowWord(window, word + 1, -2), 0);
  EXPECT_EQ(windowWord(window, word + 1), -2);
  const auto patternTop = static_cast<std::uintptr_t>(pattern) >> (8 * (word - 1));
  EXPECT_EQ(static_cast<std::uintptr_t>(windowWord(window, word)),
            (~std::uintptr_t{1} << 8) | patternTop);
  EXPECT_EQ(windowWord(window, word + 2), 0);
  EXPECT_EQ(setWindowWord(window, word + 2, 1), 0);
  destroyWindow(window);
  EXPECT_TRUE(unregisterWindowClass(name, nullptr));
}

// Another thread reads a window's word while the owner makes and destroys windows that reuse
// its place: it sees the word of the window it names, or 0 once that window is gone, never the
// word of a window made after it.
TEST(Windows, AWordReadElsewhereBelongsToTheWindowNamed) {
  const char* name = "PlatformTestRacedWords";
  ASSERT_TRUE(registerWindowClass(name, defaultWindowProcedure, sizeof(void*)));
  std::atomic<WindowHandle> current{nullptr};
  std::atomic<bool> done{false};
  std::atomic<int> foreignWords{0};
  std::thread reader([&] {
    while (!done.load()) {
      const auto window = current.load();
      const auto value = windowWord(window, 0);
      if (value != 0 && value != reinterpret_cast<std::intptr_t>(window)) ++foreignWords;
    }
  });
  for (int round = 0; round < 2000; ++round) {
    const auto window = createWindow(name, WindowKind::messageOnly, nullptr);
    ASSERT_NE(window, nullptr);
    setWindowWord(window, 0, reinterpret_cast<std::intptr_t>(window));
    current.store(window);
    destroyWindow(window);
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(foreignWords.load(), 0);
  EXPECT_TRUE(unregisterWindowClass(name, nullptr));
}

TEST(Classes, ANameCanBeRegisteredOnceWhateverItsCase) {
  ASSERT_TRUE(registerWindowClass("PlatformTestOnce", defaultWindowProcedure, 0));
  EXPECT_FALSE(registerWindowClass("PlatformTestOnce", defaultWindowProcedure, 0));
  EXPECT_FALSE(registerWindowClass("PLATFORMTESTONCE", defaultWindowProcedure, 0));
  EXPECT_TRUE(unregisterWindowClass("platformtestonce", nullptr));
  EXPECT_FALSE(unregisterWindowClass("PlatformTestOnce", nullptr));
  EXPECT_EQ(createWindow("PlatformTestOnce", WindowKind::messageOnly, nullptr), nullptr);
}

// The order in which a window's owner tears down: class name and instance read from the window,
// window destroyed, class unregistered with both.
TEST(Classes, UnregisteringWaitsUntilTheLastWindowIsDestroyed) {
  const char* name = "PlatformTestTeardown_0x1234";
  ASSERT_TRUE(registerWindowClass(name, defaultWindowProcedure, sizeof(void*)));
  const auto window = createWindow(name, WindowKind::messageOnly, nullptr);
  ASSERT_NE(window, nullptr);

  char readBack[256];
  EXPECT_EQ(windowClassName(window, readBack, sizeof readBack), static_cast<int>(strlen(name)));
  EXPECT_STREQ(readBack, name);
  char shortBuffer[9];
  EXPECT_EQ(windowClassName(window, shortBuffer, sizeof shortBuffer), 8);
  EXPECT_STREQ(shortBuffer, "Platform");

  const auto instance = windowInstance(window);
  EXPECT_FALSE(unregisterWindowClass(readBack, instance));
  ASSERT_TRUE(destroyWindow(window));
  EXPECT_TRUE(unregisterWindowClass(readBack, instance));
}

TEST(Classes, TheNameOfNoWindowLeavesTheBufferAsItWas) {
  const auto gone = createWindow(testWindowClass(), WindowKind::messageOnly, nullptr);
  ASSERT_TRUE(destroyWindow(gone));
  for (const auto window : {gone, WindowHandle{}}) {
    char buffer[] = "untouched";
    EXPECT_EQ(windowClassName(window, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
  }
}

}  // namespace
}  // namespace platform::testing
