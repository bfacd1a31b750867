// The message dispatch an application needs for anything from the host to arrive, for those
// that have no message loop of their own.
#include "ZeltInfodriver.h"
#include "handler_failure.h"
#include "platform.h"

namespace ZeltInfodriverLibrary {

// A handler's exception stops at the window procedure, which keeps it for the innermost of
// these calls; the call then ends and throws it.
bool ZeltInfodriver::dispatchMessagesUntil(const std::function<bool()>& condition,
                                           std::chrono::milliseconds timeout) {
  static const std::function<bool()> never = [] { return false; };
  const auto& wanted = condition ? condition : never;
  client::DispatchCall call;
  const bool met = platform::pumpMessagesUntil([&] { return call.failed() || wanted(); }, timeout);
  call.rethrowFailure();
  return met;
}

void ZeltInfodriver::dispatchPendingMessages() {
  client::DispatchCall call;
  platform::Message message;
  while (platform::peekMessage(message, true)) {
    // WM_QUIT belongs to the application's own loop, if it has one: leave it for that loop.
    if (message.id == platform::message::quit) {
      platform::postQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    platform::dispatchMessage(message);
    call.rethrowFailure();
  }
  // The peek handles sent messages too, without returning them.
  call.rethrowFailure();
}

}  // namespace ZeltInfodriverLibrary
