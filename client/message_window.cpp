// The procedure of the client's hidden window: how host messages reach the client object.
#include "ccInfodriver.h"
#include "host_messages.h"

platform::MessageResult PLATFORM_CALLBACK
ccInfodriver::windowProcedure(platform::WindowHandle window, platform::MessageId id,
                              platform::WParam wParam, platform::LParam lParam) {
  if (id == platform::message::create) {
    platform::setWindowWord(window, 0,
                            reinterpret_cast<std::intptr_t>(platform::creationParameter(lParam)));
    return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
  // Until WM_CREATE has stored the object (and after a failed creation) there is no client.
  auto* client = reinterpret_cast<ccInfodriver*>(platform::windowWord(window, 0));
  if (!client) return platform::defaultWindowProcedure(window, id, wParam, lParam);

  switch (id) {
    case platform::message::destroy:
      client->disconnect();
      break;
    case hostlink::IDRV_SET_HOST_WINDOW:
      client->hostWindow = reinterpret_cast<platform::WindowHandle>(wParam);
      break;
    default:
      break;
  }
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}
