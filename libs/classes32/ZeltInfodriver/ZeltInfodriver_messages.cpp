// Client messages: the three texts become 8-bit strings, reference first, that live only for
// the native call (on the stack, up to the longest a message holds).
#include "ZeltInfodriver.h"
#include "client_call.h"
#include "text_conversion.h"

namespace ZeltInfodriverLibrary {

void ZeltInfodriver::clientMessage(std::uint32_t workstation, std::uint32_t device,
                                   const std::u16string& message, const std::u16string& client,
                                   const std::u16string& reference) {
  const ClientCall native(i, "clientMessage");
  if (!native) return;
  const conversion::ThreadAnsiText r(reference);
  const conversion::ThreadAnsiText c(client);
  const conversion::ThreadAnsiText m(message);
  native->clientMessage(static_cast<int>(workstation), static_cast<int>(device), m.c_str(),
                        c.c_str(), r.c_str());
}

}  // namespace ZeltInfodriverLibrary
