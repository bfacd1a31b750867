// The window's entry from the system: the client stays alive while the message is handled, and
// no exception leaves for the system's frames.
#include <optional>

#include "ccInfodriver.h"
#include "handler_failure.h"

platform::MessageResult PLATFORM_CALLBACK
ccInfodriver::guardedWindowProcedure(platform::WindowHandle window, platform::MessageId id,
                                     platform::WParam wParam, platform::LParam lParam) {
  auto* client = reinterpret_cast<ccInfodriver*>(platform::windowWord(window, 0));
  std::optional<InUse> inUse;
  if (client) inUse.emplace(*client);
  try {
    return windowProcedure(window, id, wParam, lParam, client);
  } catch (...) {
    client::stopHandlerFailure();
    return 0;
  }
}
