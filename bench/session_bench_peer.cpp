// zelt_bench_session_peer: prints its window's handle, then dispatches until its input ends.
#include "session_bench_peer.h"

#include <unistd.h>

#include <cstdio>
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

int main() {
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
