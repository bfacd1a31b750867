#include "message_line.h"

#include <cstdio>

#include "host_messages.h"

namespace host {

std::string messageNameOrNumber(platform::MessageId id, const char* unnamed) {
  if (const char* name = hostlink::messageName(id)) return name;
  char number[32];
  std::snprintf(number, sizeof number, unnamed, static_cast<unsigned>(id));
  return number;
}

std::string messageLineStart(const TraceEntry& entry, const char* unnamed, const char* parameters) {
  std::string line = entry.direction == Direction::received ? "received " : "sent ";
  line += messageNameOrNumber(entry.id, unnamed);
  char words[64];
  std::snprintf(words, sizeof words, parameters, static_cast<unsigned long long>(entry.wParam),
                static_cast<long long>(entry.lParam));
  return line + words;
}

}  // namespace host
