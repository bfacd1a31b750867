// A call of the public class into its native client. It holds the client in use, so that an
// event handler that disposes of the object meanwhile leaves the client alive until the call
// has returned; once the object is disposed it refuses the operation with a diagnostic line. In
// line, as it is part of every call.
#pragma once

#include <optional>

#include "ccInfodriver.h"

namespace ZeltInfodriverLibrary {

class ClientCall {
 public:
  // `operation` names the refused operation in the line.
  ClientCall(ccInfodriver* native, const char* operation) : native(native) {
    if (native) {
      inUse.emplace(*native);
    } else {
      refuse(operation);
    }
  }
  ClientCall(const ClientCall&) = delete;
  ClientCall& operator=(const ClientCall&) = delete;

  // False once disposed: the caller then returns its refusal.
  explicit operator bool() const { return native != nullptr; }
  ccInfodriver* operator->() const { return native; }

 private:
  static void refuse(const char* operation);

  ccInfodriver* native;
  std::optional<ccInfodriver::InUse> inUse;
};

}  // namespace ZeltInfodriverLibrary
