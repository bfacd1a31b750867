#include "client_call.h"

#include <string>

#include "diagnostic.h"

namespace ZeltInfodriverLibrary {

ClientCall::ClientCall(ccInfodriver* native, const char* operation) : native(native) {
  if (native) {
    inUse.emplace(*native);
  } else {
    client::diagnose((std::string("Refused ") + operation + " after Dispose").c_str());
  }
}

}  // namespace ZeltInfodriverLibrary
