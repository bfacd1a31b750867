// zelt_bench_session_peer: prints its window's handle, then dispatches until its input ends.
//   zelt_bench_session_peer post <handle> <gap in microseconds>
// instead posts peerMessage::counted to the window at steady gaps until its input ends.
#include "session_bench_peer.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace bench;

long long dispatchedPosts = 0;

platform::MessageResult PLATFORM_CALLBACK procedure(platform::WindowHandle window,
                                                    platform::MessageId id, platform::WParam wParam,
                                                    platform::LParam lParam) {
  switch (id) {
    case peerMessage::echo:
      return lParam + 1;
    case peerMessage::bounce:
      return platform::sendMessage(reinterpret_cast<platform::WindowHandle>(wParam),
                                   peerMessage::echo, 0, lParam) +
             1;
    case platform::message::copyData: {
      const auto* copy = reinterpret_cast<const platform::CopyDataRecord*>(lParam);
      if (!copy || copy->data != peerMessage::copyDataBounce) return 0;
      platform::CopyDataRecord answer{copy->data, copy->size, copy->bytes};
      return platform::sendMessage(reinterpret_cast<platform::WindowHandle>(wParam),
                                   platform::message::copyData,
                                   reinterpret_cast<platform::WParam>(window),
                                   reinterpret_cast<platform::LParam>(&answer)) +
             2;
    }
    case peerMessage::counted:
      ++dispatchedPosts;
      return 0;
    case peerMessage::countedSoFar:
      return static_cast<platform::MessageResult>(dispatchedPosts);
    default:
      return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
}

}  // namespace

// Watches the clock rather than sleeping, since a sleep of 100 us takes several times that; what
// it burns is its own, and only the receiver's processor time is measured.
int postAtGaps(const char* handle, const char* gapText) {
  const auto window = reinterpret_cast<platform::WindowHandle>(std::strtoull(handle, nullptr, 16));
  const auto gap = std::chrono::microseconds(std::atol(gapText));
  std::atomic<bool> stop{false};
  std::thread([&stop] {
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    stop.store(true);
  }).detach();
  for (auto next = std::chrono::steady_clock::now() + gap; !stop.load(); next += gap) {
    while (std::chrono::steady_clock::now() < next) {
      if (stop.load()) return 0;
    }
    platform::postMessage(window, peerMessage::counted, 0, 0);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "post") return postAtGaps(argv[2], argv[3]);
  platform::registerWindowClass("ZeltBenchPeer", procedure, 0);
  const auto window =
      platform::createWindow("ZeltBenchPeer", platform::WindowKind::messageOnly, nullptr);
  if (!window) return 1;
  std::printf("%p\n", static_cast<void*>(window));
  std::fflush(stdout);
  std::thread([window] {
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    platform::postMessage(window, platform::message::close, 0, 0);
  }).detach();
  // WM_CLOSE destroys the window; the loop then ends with the quit posted here.
  platform::Message message;
  while (platform::isWindow(window) && platform::getMessage(message)) {
    platform::dispatchMessage(message);
  }
  return 0;
}
