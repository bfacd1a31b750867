// The host emulator's record of every protocol message it receives and sends, in order. Tests
// compare it with the sequence they expect; the host console prints it.
#pragma once

#include <functional>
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
  using Listener = std::function<void(const TraceEntry&)>;

  void add(TraceEntry entry);
  // Called on the host's thread with each entry as it is added, e.g. to merge the traces of
  // several hosts and a client's callbacks into one sequence.
  void setListener(Listener listener);
  std::vector<TraceEntry> entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<TraceEntry> entries_;
  Listener listener_;
};

}  // namespace host
