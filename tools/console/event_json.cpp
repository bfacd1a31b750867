/*
 * Turns one feed event into a JSON object by appending pieces of text to the caller's string. The
 * device key comes first, then the event's kind chooses between the trace fields and the slot
 * fields; the keys are sorted only because the calls are made in that order. Texts go through one
 * escaper, which hands whatever is not printable ASCII to nlohmann::json.
 */
#include "event_json.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

#include "host_messages.h"

namespace console {
namespace {

bool printableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // DEL (0x7F) passes, as JSON demands escapes only below 0x20 and for the quote and the
    // backslash.
    return byte >= 0x20 && byte < 0x80;
  });
}

void appendText(std::string& out, std::string_view text) {
  // Most texts, and every line of the trace, which quotes its text: only quotes and backslashes
  // to escape.
  if (printableAscii(text)) {
    out += '"';
    for (const char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
    return;
  }
  // Control characters, and the checking of UTF-8, are the library's.
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename Number>
void appendNumber(std::string& out, Number value) {
  // The error code of to_chars is not looked at, so the buffer must fit every value: a 64-bit
  // integer needs at most 20 characters, the shortest form of a double at most 24.
  char digits[40];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
  // A whole number of milliseconds stays a floating-point number, as the library writes it.
  if constexpr (std::is_floating_point_v<Number>) {
    // 12 becomes 12.0, while 12.5 and 1e+30 stay as they are.
    if (std::none_of(digits, end, [](char c) { return c == '.' || c == 'e'; })) out += ".0";
  }
}

void appendKey(std::string& out, const char* key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

// A new key must go in at its byte-order place, where capitals sort before small letters: lParam
// precedes line.
void appendTraceFields(std::string& out, const FeedEvent& event) {
  const auto& entry = event.entry;
  appendKey(out, "direction");
  out += entry.direction == host::Direction::received ? "\"received\"" : "\"sent\"";
  appendKey(out, "kind");
  out += "\"trace\"";
  appendKey(out, "lParam");
  appendNumber(out, entry.lParam);
  appendKey(out, "line");
  appendText(out, host::describe(entry));
  appendKey(out, "message");
  const char* name = hostlink::messageName(entry.id);
  appendText(out, name ? std::string(name) : "message " + std::to_string(entry.id));
  appendKey(out, "seq");
  appendNumber(out, event.sequence);
  appendKey(out, "text");
  appendText(out, entry.text);
  appendKey(out, "time");
  appendNumber(out, event.timeMs);
  appendKey(out, "wParam");
  appendNumber(out, entry.wParam);
}

void appendSlotFields(std::string& out, const FeedEvent& event) {
  appendKey(out, "index");
  appendNumber(out, event.index);
  appendKey(out, "kind");
  out += "\"slot\"";
  appendKey(out, "seq");
  appendNumber(out, event.sequence);
  appendKey(out, "time");
  appendNumber(out, event.timeMs);
  appendKey(out, "value");
  appendText(out, event.entry.text);
}

}  // namespace

void appendEventJson(std::string& out, const FeedEvent& event) {
  out += '{';
  appendKey(out, "device", true);
  appendNumber(out, event.device);
  if (event.kind == FeedEvent::Kind::slot) {
    appendSlotFields(out, event);
  } else {
    appendTraceFields(out, event);
  }
  out += '}';
}

}  // namespace console
