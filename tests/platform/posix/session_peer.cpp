// A process of the session for the tests: it makes a hidden top-level window and a message-only
// one, prints "windows 0x<top> 0x<message-only>", and serves both until told to stop or its
// input ends.
//   session_peer serve
//   session_peer probe <handle>   prints "<windows of the peer class> <echo answer> <isWindow>"
//   session_peer send <handle> <message> <lParam>   prints the answer
//   session_peer send-within <handle> <message> <lParam> <ms>   see sendWithin()
//   session_peer die-writing <handle> taken|untaken   kills itself halfway through writing to the
//     window, after or before taking the record's place
//   session_peer stress <seconds> <threads>   see stress()
#include "session_peer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "posix/session.h"
#include "posix/stand_in.h"

namespace {

using namespace platform::testing;

int numberedCount = 0;
bool numberedInOrder = true;
std::map<platform::WindowHandle, int> broadcasts;

platform::MessageResult PLATFORM_CALLBACK procedure(platform::WindowHandle window,
                                                    platform::MessageId id, platform::WParam wParam,
                                                    platform::LParam lParam) {
  switch (id) {
    case peer::message::echo:
      return lParam + 1;
    case peer::message::bounce:
      return platform::sendMessage(reinterpret_cast<platform::WindowHandle>(wParam),
                                   peer::message::echo, 0, lParam) +
             1;
    case peer::message::hang:
      for (;;) ::pause();
    case peer::message::numbered:
      numberedInOrder = numberedInOrder && lParam == numberedCount;
      ++numberedCount;
      return 0;
    case peer::message::countNumbered:
      return numberedInOrder ? numberedCount : -1;
    case peer::message::stop:
      platform::postQuitMessage(0);
      return 1;
    case peer::message::broadcast:
      ++broadcasts[window];
      return 0;
    case peer::message::countBroadcasts:
      return broadcasts[window];
    case peer::message::askInSend:
      return platform::inSendMessage() ? 1 : 0;
    case peer::message::lParamBack:
      return lParam;
    case peer::message::slowEcho:
      std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
      return lParam + 1;
    case peer::message::copyDataBack: {
      std::vector<unsigned char> bytes(peer::message::copyDataBackSize,
                                       static_cast<unsigned char>(lParam));
      platform::CopyDataRecord record{static_cast<std::uintptr_t>(lParam),
                                      static_cast<std::uint32_t>(bytes.size()), bytes.data()};
      return platform::sendMessage(
          reinterpret_cast<platform::WindowHandle>(wParam), platform::message::copyData,
          reinterpret_cast<platform::WParam>(window), reinterpret_cast<platform::LParam>(&record));
    }
    case platform::message::copyData: {
      // The digest of what came; then the bytes are scribbled over, which the sender must
      // never see.
      auto* copy = reinterpret_cast<platform::CopyDataRecord*>(lParam);
      if (!copy) return -1;
      const auto digest = peer::copyDataDigest(*copy);
      auto* bytes = static_cast<unsigned char*>(copy->bytes);
      for (std::uint32_t i = 0; i < copy->size; ++i) bytes[i] = 0xEE;
      return digest;
    }
    default:
      return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
}

int serve() {
  platform::registerWindowClass(peer::className, procedure, 0);
  platform::registerWindowClass(peer::messageOnlyClassName, procedure, 0);
  const auto top =
      platform::createWindow(peer::className, platform::WindowKind::hiddenTopLevel, nullptr);
  const auto messageOnly = platform::createWindow(peer::messageOnlyClassName,
                                                  platform::WindowKind::messageOnly, nullptr);
  if (!top || !messageOnly) return 1;
  std::printf("windows %p %p\n", static_cast<void*>(top), static_cast<void*>(messageOnly));
  std::fflush(stdout);
  // The end of its input ends it too, for a starter outside its session.
  std::thread([top] {
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    platform::postMessage(top, peer::message::stop, 0, 0);
  }).detach();
  return platform::runMessageLoop();
}

int probe(const char* handleText) {
  const auto window =
      reinterpret_cast<platform::WindowHandle>(std::strtoull(handleText, nullptr, 16));
  const auto found = platform::posix::topLevelWindowsOfClass(peer::className).size();
  const auto answer = platform::sendMessage(window, peer::message::echo, 0, 41);
  std::printf("%zu %ld %d\n", found, static_cast<long>(answer), platform::isWindow(window) ? 1 : 0);
  std::fflush(stdout);
  return 0;
}

platform::WindowHandle handleOf(const char* text) {
  return reinterpret_cast<platform::WindowHandle>(std::strtoull(text, nullptr, 16));
}

int sendOne(const char* handle, const char* message, const char* lParam) {
  const auto answer = platform::sendMessage(
      handleOf(handle), static_cast<platform::MessageId>(std::strtoul(message, nullptr, 0)), 0,
      static_cast<platform::LParam>(std::strtoll(lParam, nullptr, 0)));
  std::printf("%ld\n", static_cast<long>(answer));
  std::fflush(stdout);
  return 0;
}

// As sendOne, with a deadline: prints "answered <result>", or "no answer" when the deadline
// passed or the receiver was found gone first, which an answer of 0 is not.
int sendWithin(const char* handle, const char* message, const char* lParam,
               const char* milliseconds) {
  const auto answer = platform::sendMessageTimeout(
      handleOf(handle), static_cast<platform::MessageId>(std::strtoul(message, nullptr, 0)), 0,
      static_cast<platform::LParam>(std::strtoll(lParam, nullptr, 0)),
      std::chrono::milliseconds(std::atol(milliseconds)));
  if (answer) {
    std::printf("answered %ld\n", static_cast<long>(*answer));
  } else {
    std::printf("no answer\n");
  }
  std::fflush(stdout);
  return 0;
}

// Holds the window's inbox, writes half a record and dies there, before or after it took the
// record's place: what the receiver must never see.
int dieWriting(const char* handle, bool placeTaken) {
  namespace session = platform::posix::session;
  auto* shared = session::Session::process();
  if (!shared) return 1;
  const auto target = shared->find(static_cast<std::uint32_t>(std::strtoull(handle, nullptr, 16)));
  if (!target) return 1;
  auto& slot = shared->slot(target.slot);
  pthread_mutex_lock(&slot.inbox);
  const auto tail = slot.tail.load();
  if (placeTaken) {
    slot.lastPlace = tail;
    slot.tail.store(tail + session::recordAlign);
  }
  std::memset(
      slot.ring + (tail & (session::inboxBytes - 1)), 0x5A,
      std::min<std::uint32_t>(24, session::inboxBytes - (tail & (session::inboxBytes - 1))));
  ::kill(::getpid(), SIGKILL);
  return 1;
}

// Threads that each own a top-level window of the stress class and, until the time is up, send
// to, post to and broadcast to the windows of that class in every process. Prints
// "stress <sends> <wrong answers> <posts dispatched>" at the end.
constexpr const char* stressClass = "ZeltSessionStress";
constexpr platform::MessageId stressPost = platform::message::user + 20;
constexpr platform::MessageId stressBroadcast = 0xC124;
std::atomic<long> stressSends{0};
std::atomic<long> stressWrong{0};
std::atomic<long> stressDispatched{0};

platform::MessageResult PLATFORM_CALLBACK stressProcedure(platform::WindowHandle window,
                                                          platform::MessageId id,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam) {
  if (id == peer::message::echo) return lParam + 1;
  if (id == stressPost) {
    stressDispatched.fetch_add(1);
    return 0;
  }
  if (id == stressBroadcast) return 0;
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

void stressThread(std::chrono::steady_clock::time_point until, unsigned seed) {
  const auto own =
      platform::createWindow(stressClass, platform::WindowKind::hiddenTopLevel, nullptr);
  if (!own) {
    stressWrong.fetch_add(1);
    return;
  }
  std::mt19937 random(seed);
  std::vector<platform::WindowHandle> windows;
  for (long round = 0; std::chrono::steady_clock::now() < until; ++round) {
    if (round % 64 == 0) windows = platform::posix::topLevelWindowsOfClass(stressClass);
    if (windows.empty()) continue;
    const auto target = windows[random() % windows.size()];
    const auto value = static_cast<platform::LParam>(random() & 0xFFFFFF);
    const auto answer = platform::sendMessage(target, peer::message::echo, 0, value);
    stressSends.fetch_add(1);
    // 0 only from a window whose process has ended, which happens only at the end.
    if (answer != value + 1 && answer != 0) stressWrong.fetch_add(1);
    platform::postMessage(windows[random() % windows.size()], stressPost, 0, 0);
    if (round % 32 == 0) platform::sendMessage(platform::broadcastWindow, stressBroadcast, 0, 0);
    platform::Message message;
    while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
  }
  // Others may still send here for a moment: keep answering until they are done too.
  platform::pumpMessagesUntil([] { return false; }, std::chrono::milliseconds(300));
  platform::destroyWindow(own);
}

int stress(const char* seconds, const char* threadCount) {
  platform::registerWindowClass(stressClass, stressProcedure, 0);
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(1000 * std::atof(seconds)));
  std::vector<std::thread> threads;
  const int count = std::atoi(threadCount);
  for (int i = 0; i < count; ++i) {
    threads.emplace_back(stressThread, until, static_cast<unsigned>(::getpid() * 31 + i));
  }
  for (auto& thread : threads) thread.join();
  std::printf("stress %ld %ld %ld\n", stressSends.load(), stressWrong.load(),
              stressDispatched.load());
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve") return serve();
  if (mode == "probe" && argc > 2) return probe(argv[2]);
  if (mode == "send" && argc > 4) return sendOne(argv[2], argv[3], argv[4]);
  if (mode == "send-within" && argc > 5) return sendWithin(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "die-writing" && argc > 3)
    return dieWriting(argv[2], std::string(argv[3]) == "taken");
  if (mode == "stress" && argc > 3) return stress(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: session_peer serve | probe | send | send-within | die-writing | stress\n");
  return 2;
}
