// The five events: handler lists, their raising, and the private handlers that the callback
// bridge calls.
#include <algorithm>

#include "ZeltInfodriver.h"
#include "ccInfodriverTypes.h"
#include "text_conversion.h"

namespace ZeltInfodriverLibrary {

template <typename Handler>
void ZeltInfodriver::addHandler(HandlerList<Handler>& list, Handler handler) {
  if (!handler) return;
  std::lock_guard lock(handlerLock);
  auto changed = list ? std::make_shared<std::vector<Handler>>(*list)
                      : std::make_shared<std::vector<Handler>>();
  changed->push_back(std::move(handler));
  list = std::move(changed);
}

template <typename Handler>
void ZeltInfodriver::removeHandler(HandlerList<Handler>& list, const Handler& handler) {
  if (!handler) return;
  std::lock_guard lock(handlerLock);
  if (!list) return;
  const auto last = std::find(list->rbegin(), list->rend(), handler);
  if (last == list->rend()) return;
  auto changed = std::make_shared<std::vector<Handler>>(*list);
  changed->erase(changed->begin() + (std::distance(last, list->rend()) - 1));
  list = std::move(changed);
}

// The lock covers taking the pointer only; the handlers then run on that reading, whatever
// other threads add or remove meanwhile.
template <typename Handler>
auto ZeltInfodriver::currentHandlers(const HandlerList<Handler>& list) -> HandlerList<Handler> {
  std::lock_guard lock(handlerLock);
  return list;
}

namespace {

// A handler may dispose of the object, which empties `client`: the handlers after it are then
// not called.
template <typename List, typename... Args>
void callEach(const List& handlers, ccInfodriver* const& client, const Args&... args) {
  if (!handlers) return;
  for (const auto& handler : *handlers) {
    if (!client) return;
    handler(args...);
  }
}

}  // namespace

void ZeltInfodriver::add_ConnectedEvent(ConnectedDelegate handler) {
  addHandler(connectedHandlers, std::move(handler));
}
void ZeltInfodriver::remove_ConnectedEvent(ConnectedDelegate handler) {
  removeHandler(connectedHandlers, handler);
}
void ZeltInfodriver::add_DisconnectedEvent(DisconnectedDelegate handler) {
  addHandler(disconnectedHandlers, std::move(handler));
}
void ZeltInfodriver::remove_DisconnectedEvent(DisconnectedDelegate handler) {
  removeHandler(disconnectedHandlers, handler);
}
void ZeltInfodriver::add_SlotRequestEvent(SlotRequestDelegate handler) {
  addHandler(slotRequestHandlers, std::move(handler));
}
void ZeltInfodriver::remove_SlotRequestEvent(SlotRequestDelegate handler) {
  removeHandler(slotRequestHandlers, handler);
}
void ZeltInfodriver::add_ClientMessageEvent(ClientMessageDelegate handler) {
  addHandler(clientMessageHandlers, std::move(handler));
}
void ZeltInfodriver::remove_ClientMessageEvent(ClientMessageDelegate handler) {
  removeHandler(clientMessageHandlers, handler);
}
void ZeltInfodriver::add_RedundancyStateEvent(RedundancyStateDelegate handler) {
  addHandler(redundancyStateHandlers, std::move(handler));
}
void ZeltInfodriver::remove_RedundancyStateEvent(RedundancyStateDelegate handler) {
  removeHandler(redundancyStateHandlers, handler);
}

void ZeltInfodriver::raise_ConnectedEvent(std::uint32_t device) {
  callEach(currentHandlers(connectedHandlers), i, device);
}
void ZeltInfodriver::raise_DisconnectedEvent(std::uint32_t device) {
  callEach(currentHandlers(disconnectedHandlers), i, device);
}
void ZeltInfodriver::raise_SlotRequestEvent(std::uint32_t device, std::uint32_t index,
                                            const std::u16string& value) {
  callEach(currentHandlers(slotRequestHandlers), i, device, index, value);
}
void ZeltInfodriver::raise_ClientMessageEvent(std::uint32_t ws, std::uint32_t device,
                                              const std::u16string& message,
                                              const std::u16string& handle,
                                              const std::u16string& reference) {
  callEach(currentHandlers(clientMessageHandlers), i, ws, device, message, handle, reference);
}
void ZeltInfodriver::raise_RedundancyStateEvent(std::uint32_t device, eRedundancyState state) {
  callEach(currentHandlers(redundancyStateHandlers), i, device, state);
}

void ZeltInfodriver::ConnectedReceived(std::uint32_t device) { raise_ConnectedEvent(device); }

void ZeltInfodriver::DisconnectedReceived(std::uint32_t device) { raise_DisconnectedEvent(device); }

namespace {

// The texts an event hands to its handlers, converted into strings that the thread keeps from
// event to event, so that they keep their storage. An event raised while a handler of another
// runs on the thread (one that dispatches messages) converts into texts of its own.
struct EventTexts {
  std::u16string value;
  std::u16string message;
  std::u16string handle;
  std::u16string reference;
  bool inUse = false;
};

template <typename Raise>
void withEventTexts(Raise raise) {
  thread_local EventTexts kept;
  if (kept.inUse) {
    EventTexts own;
    raise(own);
    return;
  }
  kept.inUse = true;
  struct Release {
    bool& inUse;
    ~Release() { inUse = false; }
  } release{kept.inUse};
  raise(kept);
}

}  // namespace

void ZeltInfodriver::SlotRequestReceived(std::uint32_t device, std::uint32_t index,
                                         const char* value) {
  withEventTexts([&](EventTexts& texts) {
    conversion::assignFromSystemAnsi(texts.value, value);
    raise_SlotRequestEvent(device, index, texts.value);
  });
}

void ZeltInfodriver::ClientMessageReceived(std::uint32_t ws, std::uint32_t device,
                                           const char* message, const char* handle,
                                           const char* reference) {
  withEventTexts([&](EventTexts& texts) {
    conversion::assignFromSystemAnsi(texts.message, message);
    conversion::assignFromSystemAnsi(texts.handle, handle);
    conversion::assignFromSystemAnsi(texts.reference, reference);
    raise_ClientMessageEvent(ws, device, texts.message, texts.handle, texts.reference);
  });
}

// The numbers are shared, so a state outside the enumeration reaches the event unchanged.
void ZeltInfodriver::RedundancyStateReceived(std::uint32_t device, cc::redundancyState state) {
  raise_RedundancyStateEvent(device, static_cast<eRedundancyState>(state));
}

}  // namespace ZeltInfodriverLibrary
