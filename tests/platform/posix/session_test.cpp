// Windows of another process of the same session: found, sent to, posted to and broadcast to
// as on a Windows desktop, and gone with their process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "posix/session_layout.h"
#include "posix/stand_in.h"
#include "scratch_directory.h"
#include "session_fixture.h"
#include "session_peer.h"

namespace platform::testing {
namespace {

using namespace std::chrono_literals;

MessageResult PLATFORM_CALLBACK ownProcedure(WindowHandle window, MessageId id, WParam wParam,
                                             LParam lParam) {
  if (id == peer::message::echo) return lParam + 100;
  return defaultWindowProcedure(window, id, wParam, lParam);
}

struct OwnWindow : ThreadWindow {
  OwnWindow() : ThreadWindow("ZeltSessionTestOwn", ownProcedure) {}
};

std::string classNameOf(WindowHandle window) {
  char name[300] = {};
  return windowClassName(window, name, sizeof name) > 0 ? name : "";
}

TEST(Session, WindowsOfAnotherProcessAreFoundAndReachedByHandle) {
  Peer peer;
  ASSERT_NE(peer.top(), nullptr);
  // Class look-ups find top-level windows only; every window is reachable by its handle.
  EXPECT_EQ(posix::topLevelWindowsOfClass(peer::className), std::vector<WindowHandle>{peer.top()});
  EXPECT_TRUE(posix::topLevelWindowsOfClass(peer::messageOnlyClassName).empty());
  EXPECT_EQ(posix::topLevelWindowsOfClass("zeltsessionpeer").size(), 1u);
  struct Case {
    WindowHandle window;
    std::string className;
  };
  const auto shortForm = [](WindowHandle window) {
    return reinterpret_cast<WindowHandle>(value(window) & 0xFFFF);
  };
  for (const auto& [window, className] :
       {Case{peer.top(), peer::className}, Case{peer.messageOnly(), peer::messageOnlyClassName},
        Case{shortForm(peer.top()), peer::className},
        Case{shortForm(peer.messageOnly()), peer::messageOnlyClassName}}) {
    SCOPED_TRACE(value(window));
    EXPECT_TRUE(isWindow(window));
    EXPECT_EQ(classNameOf(window), className);
    EXPECT_EQ(sendMessage(window, peer::message::echo, 0, 41), 42);
    EXPECT_EQ(sendMessage(window, peer::message::askInSend, 0, 0), 1);
  }
  // A full handle of an earlier window at the same index names nothing.
  const auto stale = reinterpret_cast<WindowHandle>(value(peer.top()) + 0x10000);
  EXPECT_FALSE(isWindow(stale));
  EXPECT_EQ(sendMessage(stale, peer::message::echo, 0, 41), 0);
  EXPECT_EQ(peer.stop(), 0);
}

TEST(Session, AWindowNamesTheProcessThatOwnsIt) {
  Peer first;
  Peer second;
  OwnWindow own;
  EXPECT_EQ(windowProcess(first.top()), static_cast<ProcessId>(first.process().pid()));
  EXPECT_EQ(windowProcess(first.messageOnly()), static_cast<ProcessId>(first.process().pid()));
  EXPECT_EQ(windowProcess(second.top()), static_cast<ProcessId>(second.process().pid()));
  EXPECT_EQ(windowProcess(own.handle()), static_cast<ProcessId>(::getpid()));
}

TEST(Session, ABoundedSendGivesUpOnAProcessThatDoesNotAnswer) {
  Peer peer;
  EXPECT_EQ(sendMessageTimeout(peer.top(), peer::message::echo, 0, 1, 1000ms), 2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sendMessageTimeout(peer.top(), peer::message::hang, 0, 0, 50ms), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // A broadcast gives each window its time and goes on.
  EXPECT_EQ(sendMessageTimeout(broadcastWindow, peer::message::broadcast, 0, 0, 50ms), 1);
  peer.process().kill();
  EXPECT_EQ(sendMessageTimeout(peer.top(), peer::message::echo, 0, 1, 50ms), std::nullopt);
}

// The answer to a send given up comes while the next send waits in the same cell; it must not be
// taken for that one's.
TEST(Session, ALateAnswerIsNotTakenForTheNextSendsAnswer) {
  Peer peer;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(sendMessageTimeout(peer.top(), peer::message::slowEcho, 100, 1000, 10ms),
              std::nullopt);
    EXPECT_EQ(sendMessage(peer.top(), peer::message::echo, 0, round), round + 1);
  }
}

TEST(Session, SendsNestAcrossProcesses) {
  Peer peer;
  OwnWindow own;
  // The peer sends back to this thread's window while this thread waits for it.
  EXPECT_EQ(sendMessage(peer.top(), peer::message::bounce, value(own.handle()), 5), 5 + 100 + 1);
  // Nested from a thread of this process that itself is reached across processes.
  std::thread other([&] {
    OwnWindow otherOwn;
    EXPECT_EQ(sendMessage(peer.messageOnly(), peer::message::bounce, value(otherOwn.handle()), 7),
              7 + 100 + 1);
  });
  other.join();
}

TEST(Session, OnlyCopyDataCarriesBytes) {
  Peer peer;
  std::vector<unsigned char> bytes(512);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  const auto original = bytes;
  CopyDataRecord record{0x1234, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  EXPECT_EQ(sendMessage(peer.top(), message::copyData, 0, reinterpret_cast<LParam>(&record)),
            peer::copyDataDigest(record));
  // What the receiver wrote into its copy stays in its process.
  EXPECT_EQ(bytes, original);
  CopyDataRecord empty{7, 0, nullptr};
  EXPECT_EQ(sendMessage(peer.top(), message::copyData, 0, reinterpret_cast<LParam>(&empty)),
            peer::copyDataDigest(empty));
  // Any other message carries its parameters as numbers, pointers or not.
  EXPECT_EQ(
      sendMessage(peer.top(), peer::message::lParamBack, 0, reinterpret_cast<LParam>(&record)),
      reinterpret_cast<LParam>(&record));
  // WM_COPYDATA is never posted.
  EXPECT_FALSE(postMessage(peer.top(), message::copyData, 0, reinterpret_cast<LParam>(&record)));
}

// The zeros that bytes end in do not travel; the receiver gets them back all the same, in every
// place, whether they fill whole lines, part of one, or the whole block.
TEST(Session, CopyDataEndingInZerosArrivesWhole) {
  Peer peer;
  struct Case {
    const char* what;
    std::uint32_t size;
    std::vector<std::pair<std::uint32_t, unsigned char>> set;
  };
  const Case cases[] = {
      {"a short text in a 512-byte block", 512, {{0, 'o'}, {1, 'n'}, {2, ' '}, {5, 'r'}}},
      {"nothing but zeros", 512, {}},
      {"a last byte that is not zero", 512, {{511, 1}}},
      {"zeros between bytes at both ends", 512, {{0, 2}, {200, 3}, {447, 4}}},
      {"the last byte of a line", 512, {{63, 5}}},
      {"the first byte of a line", 512, {{128, 6}}},
      {"a size no line divides, ending in zeros", 100, {{70, 7}}},
      {"a size no line divides, ending in a byte", 100, {{99, 8}}},
      {"the value form's 16 bytes", 16, {{0, '0'}, {7, '2'}}},
  };
  // A lap of the peer's inbox in full blocks before each case, so that the lines the case's
  // bytes would take hold other bytes from that lap: a receiver that read past what travelled
  // would show them.
  std::vector<unsigned char> full(512, 0xA5);
  CopyDataRecord fullRecord{3, 512, full.data()};
  const auto lap = posix::session::inboxBytes / posix::session::recordLength(512) + 1;
  for (const auto& [what, size, set] : cases) {
    SCOPED_TRACE(what);
    for (std::uint32_t i = 0; i < lap; ++i) {
      ASSERT_EQ(
          sendMessage(peer.top(), message::copyData, 0, reinterpret_cast<LParam>(&fullRecord)),
          peer::copyDataDigest(fullRecord));
    }
    std::vector<unsigned char> bytes(size, 0);
    for (const auto& [at, byte] : set) bytes[at] = byte;
    CopyDataRecord record{0x77, size, bytes.data()};
    EXPECT_EQ(sendMessage(peer.top(), message::copyData, 0, reinterpret_cast<LParam>(&record)),
              peer::copyDataDigest(record));
  }
}

// A WM_COPYDATA from another process taken while this thread handles another one keeps the
// bytes of each in their own place: the outer procedure reads its bytes only after the inner one
// has been handled.
MessageResult PLATFORM_CALLBACK nestingCopyDataProcedure(WindowHandle window, MessageId id,
                                                         WParam wParam, LParam lParam) {
  if (id != message::copyData) return defaultWindowProcedure(window, id, wParam, lParam);
  const auto& copy = *reinterpret_cast<const CopyDataRecord*>(lParam);
  if (copy.data == 1) {
    const auto peer = reinterpret_cast<WindowHandle>(wParam);
    const auto inner = sendMessage(peer, peer::message::copyDataBack, value(window), 2);
    const std::vector<unsigned char> expected(peer::message::copyDataBackSize, 2);
    const CopyDataRecord innerRecord{2, peer::message::copyDataBackSize,
                                     const_cast<unsigned char*>(expected.data())};
    if (inner != peer::copyDataDigest(innerRecord)) return -1;
  }
  return peer::copyDataDigest(copy);
}

TEST(Session, NestedCopyDataFromAnotherProcessKeepsEachMessagesBytes) {
  Peer peer;
  const ThreadWindow own("ZeltSessionTestNestingCopyData", nestingCopyDataProcedure);
  std::vector<unsigned char> outer(peer::message::copyDataBackSize, 1);
  const CopyDataRecord outerRecord{1, peer::message::copyDataBackSize, outer.data()};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(sendMessage(peer.top(), peer::message::copyDataBack, value(own.handle()), 1),
              peer::copyDataDigest(outerRecord));
  }
}

TEST(Session, CopyDataBeyondTheLimitIsRefusedWithADiagnostic) {
  Peer peer;
  std::vector<std::string> lines;
  const auto previous = setDebugOutputSink([&](const std::string& line) { lines.push_back(line); });
  std::vector<unsigned char> bytes(64 * 1024, 1);
  CopyDataRecord record{0, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  EXPECT_EQ(sendMessage(peer.top(), message::copyData, 0, reinterpret_cast<LParam>(&record)), 0);
  setDebugOutputSink(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("WM_COPYDATA of 65536 bytes"), std::string::npos) << lines[0];
  EXPECT_EQ(sendMessage(peer.top(), peer::message::echo, 0, 1), 2);
}

TEST(Session, PostsArriveWholeAndInOrder) {
  Peer peer;
  constexpr int posts = 5000;
  int accepted = 0;
  // A full queue refuses a post, as Windows does; the peer empties it soon.
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (accepted < posts && std::chrono::steady_clock::now() < giveUp) {
    if (postMessage(peer.messageOnly(), peer::message::numbered, 0, accepted)) {
      ++accepted;
    } else {
      std::this_thread::sleep_for(100us);
    }
  }
  // Sent messages come before posted ones, so ask until the posts have been dispatched.
  MessageResult counted = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((counted = sendMessage(peer.messageOnly(), peer::message::countNumbered, 0, 0)) !=
             accepted &&
         counted >= 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(counted, posts);
}

TEST(Session, BroadcastsReachTopLevelWindowsOfEveryProcess) {
  Peer first;
  Peer second;
  EXPECT_EQ(sendMessage(broadcastWindow, peer::message::broadcast, 0, 0), 1);
  for (Peer* peer : {&first, &second}) {
    EXPECT_EQ(sendMessage(peer->top(), peer::message::countBroadcasts, 0, 0), 1);
    EXPECT_EQ(sendMessage(peer->messageOnly(), peer::message::countBroadcasts, 0, 0), 0);
  }
  // Newest first, across processes as within one.
  const auto found = posix::topLevelWindowsOfClass(peer::className);
  EXPECT_EQ(found, (std::vector<WindowHandle>{second.top(), first.top()}));
  // Private messages are not broadcast.
  EXPECT_EQ(sendMessage(broadcastWindow, peer::message::echo, 0, 0), 1);
}

TEST(Session, AKilledProcessTakesItsWindowsAndAnswersItsSendersZero) {
  Peer doomed;
  Peer survivor;
  const auto doomedTop = doomed.top();
  auto waiting = std::async(std::launch::async, [&] {
    const auto result = sendMessage(doomedTop, peer::message::hang, 0, 0);
    return std::pair{result, std::chrono::steady_clock::now()};
  });
  // The send is in: the peer's thread is inside the procedure that never returns.
  std::this_thread::sleep_for(50ms);
  doomed.process().kill();
  const auto gone = std::chrono::steady_clock::now();
  const auto [result, answered] = waiting.get();
  EXPECT_EQ(result, 0);
  EXPECT_LT(answered - gone, 100ms);
  EXPECT_FALSE(isWindow(doomedTop));
  EXPECT_FALSE(isWindow(doomed.messageOnly()));
  EXPECT_EQ(sendMessage(doomed.messageOnly(), peer::message::echo, 0, 1), 0);
  EXPECT_FALSE(postMessage(doomed.messageOnly(), peer::message::echo, 0, 1));
  EXPECT_EQ(posix::topLevelWindowsOfClass(peer::className),
            std::vector<WindowHandle>{survivor.top()});
  EXPECT_EQ(sendMessage(broadcastWindow, peer::message::broadcast, 0, 0), 1);
  EXPECT_EQ(sendMessage(survivor.top(), peer::message::countBroadcasts, 0, 0), 1);
}

// A session of its own, in a runtime directory of its own, for what the session leaves behind.
TEST(Session, NothingOutlivesTheLastProcess) {
  ScratchDirectory runtime;
  ::chmod(runtime.path().c_str(), 0700);
  host::ChildOptions options;
  options.environment["XDG_RUNTIME_DIR"] = runtime.path().string();
  options.environment["ZELT_SESSION"] = "alone";
  const auto sessionDirectory = runtime.path() / "zelt" / "alone";
  {
    Peer killed(options);
    Peer survivor(options);
    ASSERT_NE(killed.top(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(sessionDirectory / "segment"));
    killed.process().kill();
    EXPECT_TRUE(std::filesystem::exists(sessionDirectory));
  }
  EXPECT_FALSE(std::filesystem::exists(runtime.path() / "zelt"));
}

TEST(Session, ADirectoryOthersCouldChangeIsRefused) {
  ScratchDirectory runtime;
  ::chmod(runtime.path().c_str(), 0700);
  std::filesystem::create_directory(runtime.path() / "zelt");
  ::chmod((runtime.path() / "zelt").c_str(), 0777);
  host::ChildOptions options;
  options.environment["XDG_RUNTIME_DIR"] = runtime.path().string();
  options.environment["TMPDIR"] = runtime.path().string();
  options.environment["ZELT_SESSION"] = "refused";
  options.errorsToOutput = true;
  host::ChildProcess probe(peerProgram(), {"probe", "0"}, options);
  const auto diagnostic = probe.readLine();
  EXPECT_NE(diagnostic.find("stand-in session: messaging stays within this process"),
            std::string::npos)
      << diagnostic;
  EXPECT_NE(diagnostic.find("is writable by others"), std::string::npos) << diagnostic;
  EXPECT_EQ(probe.wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(runtime.path() / "zelt" / "refused"));
}

TEST(Session, AnotherUserNeitherSeesNorReachesTheSession) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a process as another user";
  Peer peer;
  constexpr uid_t nobody = 65534;
  for (const auto& runtime : {std::optional<std::string>{}, std::optional<std::string>{"/tmp"}}) {
    host::ChildOptions options;
    options.user = nobody;
    options.environment["XDG_RUNTIME_DIR"] = runtime;
    options.environment["TMPDIR"] = "/tmp";
    char handle[32];
    std::snprintf(handle, sizeof handle, "%lx", static_cast<unsigned long>(value(peer.top())));
    host::ChildProcess probe(peerProgram(), {"probe", handle}, options);
    const auto line = probe.readLine();
    const auto status = probe.wait();
    if (status == 126 || status == 127) {
      GTEST_SKIP() << "the peer program cannot run as user " << nobody << " here";
    }
    EXPECT_EQ(line, "0 0 0");
  }
  EXPECT_EQ(sendMessage(peer.top(), peer::message::echo, 0, 1), 2);
}

}  // namespace
}  // namespace platform::testing
