#include "unmanagedCallbacks.h"

#include <cstdint>

namespace ZeltInfodriverLibrary {
namespace {

// The client's numbers are signed, the public ones unsigned; the bits pass unchanged.
std::uint32_t bits(int number) { return static_cast<std::uint32_t>(number); }

}  // namespace

unmanagedCallbacks::unmanagedCallbacks(
    const ZeltInfodriver::SlotRequestDelegateUnmanaged& slotRequestFn,
    const ZeltInfodriver::ClientMessageDelegateUnmanaged& clientMessageFn,
    const ZeltInfodriver::RedundancyStateDelegateUnmanaged& redundancyStateFn,
    const ZeltInfodriver::ConnectedDelegate& connectedFn,
    const ZeltInfodriver::DisconnectedDelegate& disconnectedFn)
    : slotRequestFn(slotRequestFn),
      clientMessageFn(clientMessageFn),
      redundancyStateFn(redundancyStateFn),
      connectedFn(connectedFn),
      disconnectedFn(disconnectedFn) {}

void unmanagedCallbacks::onSlotRequest(int device, int index, const std::string& value) {
  if (!slotRequestFn) return;
  slotRequestFn(bits(device), bits(index), value.c_str());
}

void unmanagedCallbacks::onClientMessage(int ws, int device, const std::string& message,
                                         const std::string& handle, const std::string& reference) {
  if (!clientMessageFn) return;
  clientMessageFn(bits(ws), bits(device), message.c_str(), handle.c_str(), reference.c_str());
}

void unmanagedCallbacks::onRedundancyState(int device, cc::redundancyState state) {
  if (!redundancyStateFn) return;
  redundancyStateFn(bits(device), state);
}

void unmanagedCallbacks::onConnected(int device) {
  if (!connectedFn) return;
  connectedFn(bits(device));
}

void unmanagedCallbacks::onDisconnected(int device) {
  if (!disconnectedFn) return;
  disconnectedFn(bits(device));
}

}  // namespace ZeltInfodriverLibrary
