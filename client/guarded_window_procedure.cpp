// The window's entry from the system: the client stays alive while the message is handled, and
// no exception leaves for the system's frames.
#include <optional>

#include "ccInfodriver.h"
#include "handler_failure.h"

platform::MessageResult PLATFORM_CALLBACK
ccInfodriver::guardedWindowProcedure(platform::WindowHandle window, platform::MessageId id,
                                     platform::WParam wParam, platform::LParam lParam) {
  // A WM_COPYDATA needs no client: an answer only reaches the reply area, and what a request
  // unwraps comes back through here as a message of its own, which then holds the client. Every
  // copy-data setSlot takes one answer.
  auto* client = id == platform::message::copyData
                     ? nullptr
                     : reinterpret_cast<ccInfodriver*>(platform::windowWord(window, 0));
  std::optional<InUse> inUse;
  if (client) inUse.emplace(*client);
  try {
    return windowProcedure(window, id, wParam, lParam, client);
  } catch (...) {
    client::stopHandlerFailure();
    return 0;
  }
}
