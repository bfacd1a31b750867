#include "protocol_trace.h"

#include <iterator>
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

void appendHex(std::string& line, unsigned long long value) {
  char digits[16];
  char* first = std::end(digits);
  do {
    *--first = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0);
  line.append(first, std::end(digits));
}

void appendDecimal(std::string& line, long long value) {
  char digits[20];
  char* first = std::end(digits);
  // Unsigned, so that the lowest value has a magnitude too.
  auto magnitude = static_cast<unsigned long long>(value);
  if (value < 0) magnitude = 0ull - magnitude;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) line += '-';
  line.append(first, std::end(digits));
}

// Each thread builds its lines in a string it keeps, so that once it has grown to the longest
// line a trace that is on allocates nothing. A sink that itself sends a traced message writes
// that line while the outer one is still being handed over: the nested one gets a string of its
// own.
class LineBuffer {
 public:
  template <typename Fill>
  void write(Fill fill) {
    if (inUse_) {
      std::string nested;
      fill(nested);
      hand(nested);
      return;
    }
    inUse_ = true;
    const struct Release {
      bool& inUse;
      ~Release() { inUse = false; }
    } release{inUse_};
    line_.clear();
    fill(line_);
    hand(line_);
  }

 private:
  static void hand(std::string& line) {
    if (const auto sink = currentSink()) {
      (*sink)(line);
      return;
    }
    line += '\n';
    platform::outputDebugString(line.c_str());
  }

  std::string line_;
  bool inUse_ = false;
};

thread_local LineBuffer lineBuffer;

}  // namespace

void setEnabled(bool on) { active.store(on, std::memory_order_relaxed); }

void setSink(Sink sink) {
  auto shared = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sinkLock);
  installedSink = std::move(shared);
}

void describe(std::string& line, Direction direction, platform::MessageId id,
              platform::WParam wParam, platform::LParam lParam, const char* text,
              std::size_t textLimit) {
  line += direction == Direction::sent ? "ccInfodriver: sent " : "ccInfodriver: received ";
  if (const char* name = hostlink::messageName(id)) {
    line += name;
  } else {
    line += "message 0x";
    // At least four digits, as the host's trace names an unknown number.
    for (unsigned shift = 12; shift > 0 && (id >> shift) == 0; shift -= 4) line += '0';
    appendHex(line, id);
  }
  line += " wParam=0x";
  appendHex(line, static_cast<unsigned long long>(wParam));
  line += " lParam=";
  appendDecimal(line, static_cast<long long>(lParam));
  if (text) {
    std::size_t length = 0;
    while (length < textLimit && text[length] != '\0') ++length;
    line += " text=\"";
    line.append(text, length);
    line += '"';
  }
}

void write(Direction direction, platform::MessageId id, platform::WParam wParam,
           platform::LParam lParam, const char* text, std::size_t textLimit) {
  lineBuffer.write(
      [&](std::string& line) { describe(line, direction, id, wParam, lParam, text, textLimit); });
}

void writeNote(const std::string& text) {
  lineBuffer.write([&](std::string& line) {
    line += "ccInfodriver: ";
    line += text;
  });
}

}  // namespace protocol_trace
