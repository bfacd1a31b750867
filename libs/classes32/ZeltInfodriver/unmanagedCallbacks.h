// The callback bridge: the client's callback interface, answered by five callables of the
// public object. It owns none of them; they outlive it, as the public object deletes the
// bridge before it releases them.
#pragma once

#include "IccInfodriverCallback.h"
#include "ZeltInfodriver.h"

namespace ZeltInfodriverLibrary {

class unmanagedCallbacks final : public IccInfodriverCallback {
 public:
  unmanagedCallbacks(const ZeltInfodriver::SlotRequestDelegateUnmanaged& slotRequestFn,
                     const ZeltInfodriver::ClientMessageDelegateUnmanaged& clientMessageFn,
                     const ZeltInfodriver::RedundancyStateDelegateUnmanaged& redundancyStateFn,
                     const ZeltInfodriver::ConnectedDelegate& connectedFn,
                     const ZeltInfodriver::DisconnectedDelegate& disconnectedFn);
  unmanagedCallbacks(const unmanagedCallbacks&) = delete;
  unmanagedCallbacks& operator=(const unmanagedCallbacks&) = delete;

  void onSlotRequest(int device, int index, const std::string& value) override;
  void onClientMessage(int ws, int device, const std::string& message, const std::string& handle,
                       const std::string& reference) override;
  void onRedundancyState(int device, cc::redundancyState state) override;
  void onConnected(int device) override;
  void onDisconnected(int device) override;

 private:
  const ZeltInfodriver::SlotRequestDelegateUnmanaged& slotRequestFn;
  const ZeltInfodriver::ClientMessageDelegateUnmanaged& clientMessageFn;
  const ZeltInfodriver::RedundancyStateDelegateUnmanaged& redundancyStateFn;
  const ZeltInfodriver::ConnectedDelegate& connectedFn;
  const ZeltInfodriver::DisconnectedDelegate& disconnectedFn;
};

}  // namespace ZeltInfodriverLibrary
