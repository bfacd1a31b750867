// A process of the session for the tests: it makes a hidden top-level window and a message-only
// one, prints "windows 0x<top> 0x<message-only>", and serves both until told to stop or its
// input ends.
//   session_peer serve
//   session_peer probe <handle>   prints "<windows of the peer class> <echo answer> <isWindow>"
#include "session_peer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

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
    case platform::message::copyData: {
      // The sum of the bytes and the data word; then the bytes are scribbled over, which the
      // sender must never see.
      auto* copy = reinterpret_cast<platform::CopyDataRecord*>(lParam);
      if (!copy) return -1;
      platform::MessageResult sum = static_cast<platform::MessageResult>(copy->data);
      auto* bytes = static_cast<unsigned char*>(copy->bytes);
      for (std::uint32_t i = 0; i < copy->size; ++i) sum += bytes[i];
      for (std::uint32_t i = 0; i < copy->size; ++i) bytes[i] = 0xEE;
      return sum;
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

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve") return serve();
  if (mode == "probe" && argc > 2) return probe(argv[2]);
  std::fprintf(stderr, "usage: session_peer serve | probe <handle>\n");
  return 2;
}
