// The procedure of the client's hidden window: how host messages reach the client object.
//
// Anything can arrive here from any thread or process, with any parameters, sent or posted, so
// nothing that arrives is trusted beyond what it provably is: the object pointer comes only from
// the window's own creation, a text pointer only from this thread's own send or delivery, a
// delivery is fetched only from the connected host, and the host moves only within its process.
#include <cstdio>

#include "ccInfodriver.h"
#include "copy_data_route.h"
#include "diagnostic.h"
#include "host_messages.h"
#include "interface_import.h"
#include "own_delivery.h"
#include "protocol_trace.h"

using namespace hostlink;
using platform::LParam;
using platform::MessageId;
using platform::MessageResult;
using platform::WindowHandle;
using platform::WParam;

namespace {

// Set while this thread creates a client's window: the only time WM_CREATE may give the window
// its object. A WM_CREATE sent later, by anyone, would otherwise replace the object with
// whatever its lParam points at.
thread_local ccInfodriver* clientBeingCreated = nullptr;

bool carriesTextPointer(MessageId id) {
  return id == IDRV_SLOT_REQUEST || id == IDRV_CLIENT_MESSAGE_IN;
}

void refuse(const char* what, MessageId id) {
  char line[128];
  std::snprintf(line, sizeof line, what, messageName(id));
  client::diagnose(line);
}

// A text pointer is this thread's when this thread sent the message itself (our own copy-data
// unwrap among its sends) or the interface library hands it on; a value-form unwrap hands on a
// number whoever sent it. Anything posted is refused, whoever posted it: a queue holds no
// pointer that provably still means what it did.
bool isOwnText(MessageId id, client::Unwrapped unwrapped) {
  switch (unwrapped) {
    case client::Unwrapped::text:
      return true;
    case client::Unwrapped::value:
      refuse("Refused %s in the value form of copy-data", id);
      return false;
    case client::Unwrapped::nothing:
      break;
  }
  refuse(platform::inSendMessage() ? "Refused %s sent from another thread or process"
                                   : "Refused %s posted to the window",
         id);
  return false;
}

MessageResult storeObjectOnCreation(WindowHandle window, WParam wParam, LParam lParam) {
  const bool ownCreation = clientBeingCreated && platform::windowWord(window, 0) == 0;
  if (ownCreation) {
    platform::setWindowWord(window, 0, reinterpret_cast<std::intptr_t>(clientBeingCreated));
  } else {
    refuse("Refused %s outside the window's own creation", platform::message::create);
  }
  return platform::defaultWindowProcedure(window, platform::message::create, wParam, lParam);
}

// Called once the message has passed the text-pointer check, so a text is read only where it
// provably comes from this thread, and within the 512 bytes of the longest text there is.
void traceReceived(MessageId id, WParam wParam, LParam lParam, const char* text) {
  if (!protocol_trace::enabled() || !isHostMessage(id) || id == IDRV_DRAIN_POSTS) return;
  const bool carriesText = carriesTextPointer(id) && text;
  protocol_trace::write(protocol_trace::Direction::received, id, wParam, carriesText ? 0 : lParam,
                        carriesText ? text : nullptr, carriesText ? textBlockSize : 0);
}

}  // namespace

void ccInfodriver::createMessageWindow() {
  // A class per client, named after the object, so that clients never share a procedure's
  // class and each can unregister its own.
  char name[256];
  std::snprintf(name, sizeof name, "ccInfodriverMessageWindow_%p", static_cast<void*>(this));
  className = name;
  platform::registerWindowClass(name, guardedWindowProcedure, sizeof(void*));
  // The window and the object find each other through the window's first extra word, written
  // only during the creation that this thread runs here.
  clientBeingCreated = this;
  messageWindow = platform::createWindow(name, platform::WindowKind::messageOnly, this);
  clientBeingCreated = nullptr;
  if (!messageWindow) {
    platform::messageBox("Cannot create ccInfodriverMessageWindow", "Very Serious Error!");
  }
}

// The class is unregistered in every case, also when its window could not be made or was
// destroyed from outside: its name is the client's, not read back from the window.
void ccInfodriver::destroyMessageWindow() {
  // Runs WM_DESTROY, which disconnects: a live host hears IDRV_UNREGISTER after any WM_CLOSE.
  if (messageWindow) platform::destroyWindow(messageWindow);
  platform::unregisterWindowClass(className.c_str(), nullptr);
}

MessageResult ccInfodriver::windowProcedure(WindowHandle window, MessageId id, WParam wParam,
                                            LParam lParam, ccInfodriver* client) {
  // Handled before the object is read, as the protocol has them work without one.
  switch (id) {
    case platform::message::create:
      return storeObjectOnCreation(window, wParam, lParam);
    case platform::message::close:
      // The window lives and dies with the client object; a close from outside would leave
      // the client deaf and its class registered.
      refuse("Refused %s: the window closes with its client", id);
      return 0;
    case platform::message::copyData: {
      const auto* record = reinterpret_cast<const platform::CopyDataRecord*>(lParam);
      const auto sender = reinterpret_cast<WindowHandle>(wParam & 0xFFFF);
      // An answer is only stored: it hands nothing on that a mark would go to.
      if (record && copyDataMessage(*record) == IDRV_COPYDATA_REPLY) {
        copyDataReceive(window, sender, record);
        return 1;
      }
      // The text form hands on a block of this thread's own, by a send of its own; the value
      // form a number in the pointer's place, which its mark tells.
      const client::OwnDeliveryMark unwrapping(window, record && isValueForm(*record)
                                                           ? client::Unwrapped::value
                                                           : client::Unwrapped::nothing);
      copyDataReceive(window, sender, record);
      return 1;
    }
    default:
      break;
  }
  // Asked for every message, so that a mark goes to the very message its unwrap hands on,
  // whichever message that is; a WM_COPYDATA never is one, as the unwraps hand on no system
  // message.
  const auto unwrapped = client::OwnDeliveryMark::origin(window, id, wParam, lParam);
  if (!client) return platform::defaultWindowProcedure(window, id, wParam, lParam);
  // A delivery is an unwrap of its own, which marks the message it hands on.
  if (id == IDRV_VEK_DELIVERY) return client->fetchDelivery(window, wParam, lParam);
  if (carriesTextPointer(id) && !isOwnText(id, unwrapped)) return 0;
  return client->handleMessage(window, id, wParam, lParam);
}

MessageResult ccInfodriver::handleMessage(WindowHandle window, MessageId id, WParam wParam,
                                          LParam lParam) {
  const auto* text = reinterpret_cast<const char*>(lParam);
  traceReceived(id, wParam, lParam, text);
  switch (id) {
    case IDRV_SLOT_REQUEST:
      return queuePost(POST_SLOT_REQUEST, static_cast<std::int32_t>(wParam), text);
    case IDRV_CLIENT_MESSAGE_IN:
      return queuePost(POST_CLIENT_MESSAGE, 0, text);
    case IDRV_QUERY_DRIVER_FAIL:
      return currentDriverState != cc::driverState::ok ? 1 : 0;
    case IDRV_QUERY_DRIVER_OK:
      return currentDriverState == cc::driverState::ok ? 1 : 0;
    case IDRV_REQUEST_TX:
      if (currentDriverState != cc::driverState::ok) return 0;
      currentRedundancyState = cc::redundancyState::tx;
      if (callback) callback->onRedundancyState(device, currentRedundancyState);
      return 1;
    case IDRV_SET_RX:
      currentRedundancyState = cc::redundancyState::rx;
      if (callback) callback->onRedundancyState(device, currentRedundancyState);
      return 0;
    case IDRV_HOST_DISCONNECT:
      if (callback) callback->onDisconnected(device);
      break;
    case IDRV_DRAIN_POSTS:
      drainPosts();
      break;
    case IDRV_SET_HOST_WINDOW:
      moveToHostWindow(reinterpret_cast<WindowHandle>(wParam));
      break;
    case platform::message::destroy:
      disconnect();
      break;
    default:
      break;
  }
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

// The delivery names the window to fetch it from, and the interface library would fetch from
// whatever window it names; only the connected host's is asked.
MessageResult ccInfodriver::fetchDelivery(WindowHandle window, WParam wParam, LParam lParam) {
  const auto from = reinterpret_cast<WindowHandle>(wParam);
  if (!isConnected() || windowNumber(from) != windowNumber(hostWindow)) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "Refused IDRV_VEK_DELIVERY from window 0x%x, not the connected host's",
                  static_cast<unsigned>(wParam));
    client::diagnose(line);
    return 0;
  }
  const client::OwnDeliveryMark delivering(window, client::Unwrapped::text);
  const platform::ForeignSendWatch othersMeanwhile;
  return interfaceReceive(window, wParam, lParam);
}

// The protocol lets the host move its window, not anyone else: the new window must belong to the
// process of the host the client located or is connected to. While the registration goes out to
// every window, any of them may answer that it is the host, as the broadcast asks.
void ccInfodriver::moveToHostWindow(WindowHandle named) {
  const auto process = platform::windowProcess(named);
  if (process == 0 || (!registeringByBroadcast && process != hostProcess)) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "Refused IDRV_SET_HOST_WINDOW naming window 0x%x, not of the host's process",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(named)));
    client::diagnose(line);
    return;
  }
  hostWindow = named;
  hostProcess = process;
}
