// The host emulator's record of every protocol message it receives and sends, in order. Tests
// compare it with the sequence they expect; the host console prints it.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform.h"

namespace host {

enum class Direction { received, sent };

struct TraceEntry {
  Direction direction = Direction::received;
  platform::MessageId id = 0;
  platform::WParam wParam = 0;
  platform::LParam lParam = 0;
  std::string text;

  bool operator==(const TraceEntry&) const = default;
};

// "received IDRV_REGISTER_WM wParam=0x1a lParam=12" and the text in quotes when there is one.
std::string describe(const TraceEntry& entry);
std::ostream& operator<<(std::ostream& out, const TraceEntry& entry);

// Written by the host's thread, read by any other.
class Trace {
 public:
  void add(TraceEntry entry);
  std::vector<TraceEntry> entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<TraceEntry> entries_;
};

}  // namespace host
