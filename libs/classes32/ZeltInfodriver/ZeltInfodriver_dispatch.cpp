// The message dispatch an application needs for anything from the host to arrive, for those
// that have no message loop of their own.
#include "ZeltInfodriver.h"
#include "platform.h"

namespace ZeltInfodriverLibrary {

bool ZeltInfodriver::dispatchMessagesUntil(const std::function<bool()>& condition,
                                           std::chrono::milliseconds timeout) {
  static const std::function<bool()> never = [] { return false; };
  return platform::pumpMessagesUntil(condition ? condition : never, timeout);
}

void ZeltInfodriver::dispatchPendingMessages() {
  platform::Message message;
  while (platform::peekMessage(message, true)) {
    // WM_QUIT belongs to the application's own loop, if it has one: leave it for that loop.
    if (message.id == platform::message::quit) {
      platform::postQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    platform::dispatchMessage(message);
  }
}

}  // namespace ZeltInfodriverLibrary
