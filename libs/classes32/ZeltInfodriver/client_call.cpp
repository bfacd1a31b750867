#include "client_call.h"

#include <string>

#include "diagnostic.h"

namespace ZeltInfodriverLibrary {

void ClientCall::refuse(const char* operation) {
  client::diagnose((std::string("Refused ") + operation + " after Dispose").c_str());
}

}  // namespace ZeltInfodriverLibrary
