#include "trace.h"

#include <cstdio>

#include "host_messages.h"

namespace host {

std::string describe(const TraceEntry& entry) {
  std::string line = entry.direction == Direction::received ? "received " : "sent ";
  if (const char* name = hostlink::messageName(entry.id)) {
    line += name;
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "message 0x%04x", entry.id);
    line += number;
  }
  char arguments[64];
  std::snprintf(arguments, sizeof arguments, " wParam=0x%llx lParam=%lld",
                static_cast<unsigned long long>(entry.wParam),
                static_cast<long long>(entry.lParam));
  line += arguments;
  if (!entry.text.empty()) line += " text=\"" + entry.text + "\"";
  return line;
}

std::ostream& operator<<(std::ostream& out, const TraceEntry& entry) {
  return out << describe(entry);
}

void Trace::add(TraceEntry entry) {
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    listener = listener_;
  }
  if (listener) listener(entry);
}

void Trace::setListener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

std::vector<TraceEntry> Trace::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void Trace::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace host
