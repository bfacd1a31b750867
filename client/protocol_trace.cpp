#include "protocol_trace.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "host_messages.h"

namespace protocol_trace {
namespace {

std::mutex sinkLock;
// Shared, so that a line being written keeps the sink it took alive while another is installed.
std::shared_ptr<const Sink> installedSink;

std::shared_ptr<const Sink> currentSink() {
  std::lock_guard lock(sinkLock);
  return installedSink;
}

}  // namespace

void setEnabled(bool on) { active.store(on, std::memory_order_relaxed); }

void setSink(Sink sink) {
  auto shared = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sinkLock);
  installedSink = std::move(shared);
}

std::string describe(Direction direction, platform::MessageId id, platform::WParam wParam,
                     platform::LParam lParam, const char* text, std::size_t textLimit) {
  std::string line =
      direction == Direction::sent ? "ccInfodriver: sent " : "ccInfodriver: received ";
  if (const char* name = hostlink::messageName(id)) {
    line += name;
  } else {
    char number[24];
    std::snprintf(number, sizeof number, "message 0x%04x", id);
    line += number;
  }
  char arguments[64];
  std::snprintf(arguments, sizeof arguments, " wParam=0x%llx lParam=%lld",
                static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
  line += arguments;
  if (text) {
    std::size_t length = 0;
    while (length < textLimit && text[length] != '\0') ++length;
    line += " text=\"";
    line.append(text, length);
    line += "\"";
  }
  return line;
}

namespace {

void writeLine(const std::string& line) {
  if (const auto sink = currentSink()) {
    (*sink)(line);
  } else {
    platform::outputDebugString((line + "\n").c_str());
  }
}

}  // namespace

void write(Direction direction, platform::MessageId id, platform::WParam wParam,
           platform::LParam lParam, const char* text, std::size_t textLimit) {
  writeLine(describe(direction, id, wParam, lParam, text, textLimit));
}

void writeNote(const std::string& text) { writeLine("ccInfodriver: " + text); }

}  // namespace protocol_trace
