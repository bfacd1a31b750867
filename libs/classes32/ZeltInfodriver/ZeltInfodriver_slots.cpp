// Slot operations: the texts become 8-bit strings that live only for the native call, which
// copies what it keeps; up to the longest value a slot holds they live on the stack.
#include "ZeltInfodriver.h"
#include "client_call.h"
#include "text_conversion.h"

namespace ZeltInfodriverLibrary {
namespace {

int bits(std::uint32_t number) { return static_cast<int>(number); }

}  // namespace

bool ZeltInfodriver::setSlotOnly(std::uint32_t index, const std::u16string& value) {
  const ClientCall client(i, "setSlotOnly");
  if (!client) return true;
  const conversion::ThreadAnsiText text(value);
  return client->setSlotOnly(bits(index), text.view());
}

bool ZeltInfodriver::setSlot(std::uint32_t index, const std::u16string& value) {
  return setSlot(index, value, false);
}

bool ZeltInfodriver::setSlot(std::uint32_t index, const std::u16string& value, bool sendNow) {
  const ClientCall client(i, "setSlot");
  if (!client) return true;
  const conversion::ThreadAnsiText text(value);
  return client->setSlot(bits(index), text.view(), sendNow);
}

bool ZeltInfodriver::updateSlot(std::uint32_t index, const std::u16string& value, bool& updated) {
  const ClientCall client(i, "updateSlot");
  if (!client) {
    updated = false;
    return true;
  }
  const conversion::ThreadAnsiText text(value);
  bool changed = false;
  const bool result = client->updateSlot(bits(index), text.c_str(), changed);
  updated = changed;
  return result;
}

bool ZeltInfodriver::sendSlotRange(std::uint32_t start, std::uint32_t end) {
  const ClientCall client(i, "sendSlotRange");
  return !client || client->sendSlotRange(bits(start), bits(end));
}

// Whatever the client left in the string is converted, also after a refused index.
bool ZeltInfodriver::slot(std::uint32_t index, std::u16string& value) {
  const ClientCall client(i, "slot");
  if (!client) {
    value.clear();
    return true;
  }
  char text[ccInfodriver::slotBufferSize];
  std::size_t length = 0;
  const bool result = client->slot(bits(index), text, length);
  conversion::assignFromThreadAnsi(value, std::string_view(text, length));
  return result;
}

}  // namespace ZeltInfodriverLibrary
