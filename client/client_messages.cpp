// Client messages: one line of text, "NS <device> <workstation> '<message>' <ws> <client>
// <reference>", sent to the host and taken apart when one arrives.
#include <climits>
#include <cstring>
#include <iterator>

#include "ccConfig.h"
#include "ccInfodriver.h"
#include "decodeZELTString.h"
#include "diagnostic.h"
#include "host_messages.h"

namespace {

constexpr char apostrophe = '\'';
constexpr int lineBufferSize = 512;

// As atoi reads a number: leading white space, a sign, the decimal digits that follow; 0 when
// there are none. A number beyond the 32 bits saturates, as a 32-bit atoi does: once past them,
// further digits cannot bring it back, so the reading stops there.
std::int32_t leadingNumber(const char* token) {
  while (*token == ' ' || (*token >= '\t' && *token <= '\r')) ++token;
  const bool negative = *token == '-';
  if (negative || *token == '+') ++token;
  constexpr std::uint64_t beyond = std::uint64_t{INT_MAX} + 1;
  std::uint64_t value = 0;
  for (; value <= beyond; ++token) {
    const auto digit = static_cast<unsigned>(*token) - '0';
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  if (negative) return value >= beyond ? INT_MIN : -static_cast<std::int32_t>(value);
  return value > INT_MAX ? INT_MAX : static_cast<std::int32_t>(value);
}

const char* orEmpty(const char* text) { return text ? text : ""; }

// The line "NS %d %d '%s' %d %s %s" put together by hand: the format's parsing was the larger
// part of the work the call does besides its round trips.
class LineWriter {
 public:
  void text(const char* part) { append(part, std::strlen(part)); }
  void number(int value) {
    char digits[12];
    char* first = std::end(digits);
    // Unsigned, so that the lowest int has a magnitude too.
    auto magnitude = static_cast<unsigned>(value);
    if (value < 0) magnitude = 0u - magnitude;
    do {
      *--first = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = '-';
    append(first, static_cast<std::size_t>(std::end(digits) - first));
  }
  // The line with its terminator, or null when it did not fit in the buffer.
  char* finish() {
    if (overflowed_) return nullptr;
    *end_ = '\0';
    return line_;
  }
  int length() const { return static_cast<int>(end_ - line_); }

 private:
  void append(const char* part, std::size_t length) {
    // Room is kept for the terminator.
    if (overflowed_ || length > static_cast<std::size_t>(line_ + lineBufferSize - 1 - end_)) {
      overflowed_ = true;
      return;
    }
    std::memcpy(end_, part, length);
    end_ += length;
  }

  char line_[lineBufferSize];
  char* end_ = line_;
  bool overflowed_ = false;
};

// Appended to the emptied string rather than assigned: within its capacity that is a plain copy,
// where assignment takes the path that allows for the text lying inside the string itself.
void assignText(std::string& target, const char* text) {
  target.clear();
  target.append(text);
}

}  // namespace

void ccInfodriver::clientMessage(int workstation, int device, const char* message,
                                 const char* client, const char* reference) {
  message = orEmpty(message);
  if (checkWorkstation(static_cast<std::uint32_t>(workstation))) return;
  if (checkDevice(static_cast<std::uint32_t>(device))) return;
  if (checkStringLength(message)) return;
  LineWriter writer;
  writer.text("NS ");
  writer.number(device);
  writer.text(" ");
  writer.number(ccConfig::workstationNumber());
  writer.text(" '");
  writer.text(message);
  writer.text("' ");
  writer.number(workstation);
  writer.text(" ");
  writer.text(orEmpty(client));
  writer.text(" ");
  writer.text(orEmpty(reference));
  char* const line = writer.finish();
  // Long client or reference texts can make a line that does not fit: cut, it would reach the
  // receiver as another line, so it is not sent at all.
  if (!line) {
    client::diagnose("Client message line exceeds 511 characters");
    return;
  }
  sendToHost(hostlink::IDRV_CLIENT_MESSAGE_OUT, 0, line, writer.length() + 1, 0);
  ++txCount;
}

bool ccInfodriver::parseClientMessage(const char* line, ClientMessageLine& fields) {
  const decodeZELTString tokens(line, apostrophe);
  if (tokens.tokenCount < 7) return false;
  const auto& token = tokens.tokens;

  // Filled in as the checks pass, so that each text is measured and copied once.
  fields.device = leadingNumber(token[1]);
  if (checkDevice(static_cast<std::uint32_t>(fields.device)) || fields.device != device) {
    return false;
  }
  const auto w = leadingNumber(token[2]);
  if (checkWorkstation(static_cast<std::uint32_t>(w)) || w != workstation) return false;
  assignText(fields.message, token[3]);
  if (checkStringLength(fields.message)) return false;
  fields.ws = leadingNumber(token[4]);
  if (checkWorkstation(static_cast<std::uint32_t>(fields.ws))) return false;
  assignText(fields.handle, token[5]);
  if (checkStringLength(fields.handle)) return false;
  assignText(fields.reference, token[6]);
  return !checkStringLength(fields.reference);
}
