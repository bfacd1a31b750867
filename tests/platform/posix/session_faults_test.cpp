// Faults of a session of processes: processes killed in the middle of things, garbage in the
// shared state, and many processes at once. None may crash, hang or mislead another process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "posix/session.h"
#include "posix/stand_in.h"
#include "posix/thread_queue.h"
#include "session_fixture.h"
#include "session_peer.h"

namespace platform::testing {
namespace {

using namespace std::chrono_literals;
namespace session = posix::session;

constexpr MessageId slowEcho = message::user + 30;
host::ChildProcess* senderToKill = nullptr;
bool senderKilled = false;

MessageResult PLATFORM_CALLBACK ownProcedure(WindowHandle window, MessageId id, WParam wParam,
                                             LParam lParam) {
  if (id == peer::message::echo) return lParam + 100;
  if (id == slowEcho) {
    // The sender dies while its message is being handled; the answer finds nobody.
    if (senderToKill) senderToKill->kill();
    senderKilled = senderToKill != nullptr;
    return lParam + 1;
  }
  return defaultWindowProcedure(window, id, wParam, lParam);
}

struct OwnWindow : ThreadWindow {
  OwnWindow() : ThreadWindow("ZeltSessionFaultsOwn", ownProcedure) {}
};

// A peer whose diagnostic lines come on its output, for the tests that read them there.
host::ChildOptions reportingOnOutput() {
  host::ChildOptions options;
  options.errorsToOutput = true;
  return options;
}

// The peer's top-level window as the session shows it.
session::RemoteWindow inSession(const Peer& peer) {
  auto* shared = session::Session::process();
  return shared ? shared->find(static_cast<std::uint32_t>(value(peer.top())))
                : session::RemoteWindow{};
}

class DebugLines {
 public:
  DebugLines()
      : previous_(setDebugOutputSink([this](const std::string& line) { lines_.push_back(line); })) {
  }
  ~DebugLines() { setDebugOutputSink(previous_); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  DebugOutputSink previous_;
};

TEST(SessionFaults, AWriterKilledHalfwayLeavesNothingHalfWritten) {
  // Killed holding this thread's inbox, before and after it took the record's place: the place
  // taken is one the reader would stop at for ever, had nobody given it back. The next writer
  // meets it, or this thread, the reader, on its way to sleep.
  struct Case {
    const char* place;
    bool readerFirst;
  };
  for (const auto& [place, readerFirst] :
       {Case{"untaken", false}, Case{"taken", false}, Case{"untaken", true}, Case{"taken", true}}) {
    SCOPED_TRACE(std::string(place) + (readerFirst ? ", the reader first" : ", a writer first"));
    OwnWindow own;
    DebugLines debug;
    const auto slot = posix::currentThreadQueue().sessionSlot();
    ASSERT_TRUE(slot);
    auto& inbox = session::Session::process()->slot(*slot);
    host::ChildProcess writer(peerProgram(), {"die-writing", hex(own.handle()), place});
    EXPECT_EQ(writer.wait(), -1);
    if (readerFirst) {
      EXPECT_TRUE(
          pumpMessagesUntil([&] { return inbox.tail.load() == inbox.readHead.load(); }, 10s));
    }
    Peer peer;
    // The peer's send to this thread takes the inbox the dead writer held, and goes through.
    EXPECT_EQ(sendMessage(peer.top(), peer::message::bounce, value(own.handle()), 5), 5 + 100 + 1);
    Message message;
    while (peekMessage(message, true)) dispatchMessage(message);
    EXPECT_TRUE(debug.lines().empty()) << debug.lines().front();
  }
}

TEST(SessionFaults, ASenderKilledWhileItsMessageIsHandledLeavesTheReceiverServing) {
  OwnWindow own;
  host::ChildProcess sender(peerProgram(),
                            {"send", hex(own.handle()), std::to_string(slowEcho), "1"});
  senderToKill = &sender;
  EXPECT_TRUE(pumpMessagesUntil([] { return senderKilled; }, 10s));
  senderToKill = nullptr;
  EXPECT_EQ(sender.wait(), -1);
  Peer peer;
  EXPECT_EQ(sendMessage(peer.top(), peer::message::bounce, value(own.handle()), 7), 7 + 100 + 1);
}

TEST(SessionFaults, GarbageInAnInboxIsReportedAndSkipped) {
  Peer peer(reportingOnOutput());
  auto* shared = session::Session::process();
  ASSERT_NE(shared, nullptr);
  const auto target = inSession(peer);
  ASSERT_TRUE(target);
  struct Case {
    const char* what;
    std::uint32_t length;
    session::RecordKind kind;
  };
  for (const auto& [what, length, kind] :
       {Case{"a lying length", session::recordLength(0) + 16, session::RecordKind::send},
        Case{"an unknown kind", session::recordLength(0), session::RecordKind(0x1234)}}) {
    SCOPED_TRACE(what);
    session::InboxRecord forged{};
    forged.length = length;
    forged.kind = kind;
    forged.window = target.handle;
    forged.id = peer::message::echo;
    ASSERT_EQ(shared->write(target.slot, target.generation, forged, nullptr),
              session::Written::yes);
    EXPECT_EQ(sendMessage(peer.top(), peer::message::echo, 0, 41), 42);
    EXPECT_EQ(peer.process().readLine(),
              "stand-in session: bytes that make no message record reached this thread; they "
              "are skipped");
  }
}

// A tail that names no line, which no writer leaves: the walk from the head towards it would never
// meet it.
TEST(SessionFaults, AnInboxTailThatNamesNoLineIsReportedAndTheInboxServesOn) {
  Peer peer(reportingOnOutput());
  auto* shared = session::Session::process();
  ASSERT_NE(shared, nullptr);
  const auto target = inSession(peer);
  ASSERT_TRUE(target);
  auto& slot = shared->slot(target.slot);
  slot.tail.store(slot.tail.load() + 13);
  posix::Waker::notify(slot.door.wake, false);
  EXPECT_EQ(peer.process().readLine(),
            "stand-in session: an inbox's tail that made no sense was set back to where its "
            "writers write");
  EXPECT_EQ(sendMessage(peer.top(), peer::message::echo, 0, 41), 42);
}

TEST(SessionFaults, AWindowRecordWithAStaleOwnerIsNoWindow) {
  Peer peer;
  auto* shared = session::Session::process();
  ASSERT_NE(shared, nullptr);
  const auto target = inSession(peer);
  ASSERT_TRUE(target);
  struct Case {
    const char* what;
    std::uint32_t slot;
    std::uint32_t generation;
  };
  for (const auto& [what, slot, generation] :
       {Case{"a process id reused by a later thread", target.slot, target.generation + 1},
        Case{"an owner slot beyond the table", session::threadSlotCount + 7, 1}}) {
    SCOPED_TRACE(what);
    DebugLines debug;
    const auto forged = shared->addWindow("ZeltForgedWindow", true, target.slot);
    ASSERT_NE(forged, 0u);
    auto& record = shared->segment().windows[forged & 0xFFFF];
    record.pid.store(target.pid);
    record.threadSlot.store(slot);
    record.threadGeneration.store(generation);
    const auto handle = reinterpret_cast<WindowHandle>(std::uintptr_t{forged});
    EXPECT_FALSE(isWindow(handle));
    EXPECT_EQ(sendMessage(handle, peer::message::echo, 0, 1), 0);
    EXPECT_TRUE(posix::topLevelWindowsOfClass("ZeltForgedWindow").empty());
    ASSERT_FALSE(debug.lines().empty());
    EXPECT_NE(debug.lines().front().find("names an owner that is not there"), std::string::npos)
        << debug.lines().front();
  }
  EXPECT_EQ(sendMessage(peer.top(), peer::message::echo, 0, 1), 2);
}

// Sends from other processes wait in a thread's inbox while it runs nothing; then their window
// goes, or the whole thread. Each is answered 0 then and there, not found out later by the
// senders' look at the receiver (which gives a send with a deadline no answer at all), and each
// sender goes on.
TEST(SessionFaults, SendsQueuedForAWindowThatGoesAreEachAnsweredZero) {
  enum class Going { window, thread, threadSlowly };
  constexpr int senderCount = 3;
  registerWindowClass("ZeltSessionFaultsOwn", ownProcedure, 0);
  for (const auto going : {Going::window, Going::thread, Going::threadSlowly}) {
    SCOPED_TRACE(going == Going::window   ? "the window is destroyed"
                 : going == Going::thread ? "its thread ends"
                                          : "its thread ends long after its inbox closed");
    std::promise<WindowHandle> made;
    std::promise<void> sendersDone;
    bool answeredBeforeTheThreadEnded = true;
    std::thread owner([&] {
      const auto window = createWindow("ZeltSessionFaultsOwn", WindowKind::messageOnly, nullptr);
      const auto slot = posix::currentThreadQueue().sessionSlot();
      made.set_value(window);
      if (!slot) return;
      auto& inbox = session::Session::process()->slot(*slot);
      const auto queued = [&] { return inbox.tail.load() - inbox.readHead.load(); };
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (queued() < senderCount * session::recordLength(0) &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      if (going == Going::thread) return;
      if (going == Going::threadSlowly) {
        // As a thread's end begins: its inbox takes nothing more, and the senders look at it
        // several times before the end answers them.
        session::Session::process()->slot(*slot).state.store(
            std::uint32_t(session::SlotState::closed));
        std::this_thread::sleep_for(5 * session::liveCheckInterval);
        return;
      }
      destroyWindow(window);
      // Runs nothing more until the senders have their answers.
      answeredBeforeTheThreadEnded =
          sendersDone.get_future().wait_for(10s) == std::future_status::ready;
    });
    const auto window = made.get_future().get();
    ASSERT_NE(window, nullptr);
    std::vector<std::unique_ptr<host::ChildProcess>> senders;
    for (int i = 0; i < senderCount; ++i) {
      senders.push_back(std::make_unique<host::ChildProcess>(
          peerProgram(),
          std::vector<std::string>{"send-within", hex(window), std::to_string(peer::message::echo),
                                   std::to_string(i + 1), "60000"}));
    }
    for (auto& sender : senders) {
      EXPECT_EQ(sender->readLine(), "answered 0");
      EXPECT_EQ(sender->wait(), 0);
    }
    sendersDone.set_value();
    owner.join();
    EXPECT_TRUE(answeredBeforeTheThreadEnded);
  }
}

// Every process sends to, posts to and broadcasts to the windows of all the others from several
// threads at once. Seconds in the usual run; ZELT_STRESS_SECONDS=60 for the full minute.
TEST(SessionFaults, ManyProcessesOfManyThreadsTalkAtOnce) {
  constexpr int processes = 32;
  constexpr int threads = 8;
  const char* configured = std::getenv("ZELT_STRESS_SECONDS");
  const std::string seconds = configured ? configured : "2";
  std::vector<std::unique_ptr<host::ChildProcess>> peers;
  for (int i = 0; i < processes; ++i) {
    peers.push_back(std::make_unique<host::ChildProcess>(
        peerProgram(), std::vector<std::string>{"stress", seconds, std::to_string(threads)}));
  }
  long sends = 0, dispatched = 0;
  for (auto& peer : peers) {
    std::istringstream line(peer->readLine());
    std::string word;
    long peerSends = -1, wrong = -1, peerDispatched = -1;
    line >> word >> peerSends >> wrong >> peerDispatched;
    EXPECT_EQ(word, "stress");
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(peer->wait(), 0);
    sends += peerSends;
    dispatched += peerDispatched;
  }
  EXPECT_GT(sends, processes * threads);
  EXPECT_GT(dispatched, 0);
}

}  // namespace
}  // namespace platform::testing
