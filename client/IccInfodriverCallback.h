// How a client reports what happens on its connection. The receiver belongs to whoever made
// the client and must outlive it; every call comes on the client's own thread, and the texts
// are valid only during the call.
#pragma once

#include <string>

#include "ccInfodriverTypes.h"

class IccInfodriverCallback {
 public:
  virtual void onSlotRequest(int device, int index, const std::string& value) = 0;
  virtual void onClientMessage(int ws, int device, const std::string& message,
                               const std::string& handle, const std::string& reference) = 0;
  virtual void onRedundancyState(int device, cc::redundancyState state) = 0;
  virtual void onConnected(int device) = 0;
  virtual void onDisconnected(int device) = 0;

 protected:
  // The client never owns its receiver, so nothing deletes one through this interface.
  ~IccInfodriverCallback() = default;
};
