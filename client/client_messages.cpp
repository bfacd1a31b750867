// Client messages: one line of text, "NS <device> <workstation> '<message>' <ws> <client>
// <reference>", sent to the host and taken apart when one arrives.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "ccConfig.h"
#include "ccInfodriver.h"
#include "decodeZELTString.h"
#include "diagnostic.h"
#include "host_messages.h"

namespace {

constexpr char apostrophe = '\'';
constexpr int lineBufferSize = 512;

// As atoi reads a number: leading white space, a sign, the decimal digits that follow; 0 when
// there are none. A number beyond the 32 bits saturates, as a 32-bit atoi does.
std::int32_t leadingNumber(const char* token) {
  while (*token == ' ' || (*token >= '\t' && *token <= '\r')) ++token;
  const bool negative = *token == '-';
  if (*token == '-' || *token == '+') ++token;
  std::int64_t value = 0;
  for (; *token >= '0' && *token <= '9'; ++token) {
    value = std::min<std::int64_t>(value * 10 + (*token - '0'), std::int64_t{INT_MAX} + 1);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, INT_MAX));
}

const char* orEmpty(const char* text) { return text ? text : ""; }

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
  char line[lineBufferSize];
  const int length = std::snprintf(line, sizeof line, "NS %d %d '%s' %d %s %s", device,
                                   ccConfig::workstationNumber(), message, workstation,
                                   orEmpty(client), orEmpty(reference));
  // Long client or reference texts can make a line that does not fit: cut, it would reach the
  // receiver as another line, so it is not sent at all.
  if (length < 0 || length >= lineBufferSize) {
    client::diagnose("Client message line exceeds 511 characters");
    return;
  }
  sendToHost(hostlink::IDRV_CLIENT_MESSAGE_OUT, 0, line, length + 1, 0);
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
