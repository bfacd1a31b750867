// Publishing slot values, reading them back from the host and asking it for a range of slots.
#include <cstring>
#include <string_view>

#include "ccInfodriver.h"
#include "host_messages.h"

using namespace hostlink;

namespace {

// Every slot value travels in a buffer of this size; the interface library is told this length.
constexpr int valueBufferSize = ccInfodriver::slotBufferSize;

}  // namespace

// A value goes out counted whether or not there is a host to take it; one that no live host
// took is reported as not carried out, as it reached nobody. The host reads a value only up to
// its first NUL, and the route sends nothing after that NUL, so only a text too long to pass
// need be searched for one: the part before it may be short enough. In line in each operation:
// a call of its own would cost a terminated text's operation more than the checks.
[[gnu::always_inline]] inline bool ccInfodriver::publishSlot(int message, int index,
                                                             std::string_view value, int flags) {
  if (checkIndex(static_cast<std::uint32_t>(index))) return true;
  if (value.size() >= stringLimit) value = value.substr(0, strnlen(value.data(), value.size()));
  if (checkStringLength(value)) return true;
  const bool reached = publishToHost(message, index | flags, value).reached;
  ++txCount;
  return !reached;
}

bool ccInfodriver::setSlot(int index, const char* value, bool sendNow) {
  return publishSlot(static_cast<int>(IDRV_SET_SLOT), index, value ? value : "",
                     sendNow ? SEND_NOW_FLAG : 0);
}

bool ccInfodriver::setSlotOnly(int index, const char* value) {
  return publishSlot(static_cast<int>(IDRV_SET_SLOT_ONLY), index, value ? value : "", 0);
}

bool ccInfodriver::setSlot(int index, std::string_view value, bool sendNow) {
  return publishSlot(static_cast<int>(IDRV_SET_SLOT), index, value, sendNow ? SEND_NOW_FLAG : 0);
}

bool ccInfodriver::setSlotOnly(int index, std::string_view value) {
  return publishSlot(static_cast<int>(IDRV_SET_SLOT_ONLY), index, value, 0);
}

// The host may answer with a text that fills the whole buffer and has no NUL: such a value is
// cut one short of the buffer, as a terminated text in it would be. A read that no live host
// answered fails with an empty value, never another request's answer.
bool ccInfodriver::readSlot(int index, char (&value)[valueBufferSize], std::size_t& length) {
  std::memset(value, 0, sizeof value);
  const bool answered =
      sendToHost(static_cast<int>(IDRV_GET_SLOT), index, value, valueBufferSize, valueBufferSize)
          .reached;
  length = answered ? strnlen(value, valueBufferSize - 1) : 0;
  value[length] = '\0';
  return !answered;
}

bool ccInfodriver::slot(int index, char (&value)[valueBufferSize], std::size_t& length) {
  if (checkIndex(static_cast<std::uint32_t>(index))) return true;
  return readSlot(index, value, length);
}

bool ccInfodriver::slot(int index, std::string& value) {
  if (checkIndex(static_cast<std::uint32_t>(index))) return true;
  char buffer[valueBufferSize];
  std::size_t length = 0;
  const bool failed = readSlot(index, buffer, length);
  value.assign(buffer, length);
  return failed;
}

bool ccInfodriver::updateSlot(int index, const char* value, bool& updated) {
  if (checkIndex(static_cast<std::uint32_t>(index))) return true;
  // Without the host's value there is nothing to compare with, and no host to publish to.
  char current[valueBufferSize];
  std::size_t length = 0;
  if (readSlot(index, current, length)) return true;
  if (std::string_view(current, length) == (value ? value : "")) {
    updated = false;
    return false;
  }
  updated = true;
  return setSlot(index, value, false);
}

bool ccInfodriver::sendSlotRange(int start, int end) {
  if (checkIndex(static_cast<std::uint32_t>(start))) return true;
  if (checkIndex(static_cast<std::uint32_t>(end))) return true;
  if (start > end) return true;
  sendPlainToHostWindow(IDRV_SEND_SLOT_RANGE, static_cast<platform::WParam>(start),
                        static_cast<platform::LParam>(end & 0xFFFF));
  return false;
}
