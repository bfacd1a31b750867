// The host emulator's record of every protocol message it receives and sends, in order. Tests
// compare it with the sequence they expect; the host console prints it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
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

// "received IDRV_REGISTER_WM wParam=0x1a lParam=12", what the arguments mean where the protocol
// packs them ("index=5 sendNow", "master=5 device=12"), and the text in quotes when there is one.
std::string describe(const TraceEntry& entry);
std::ostream& operator<<(std::ostream& out, const TraceEntry& entry);
// The same, appended to `line`: a writer that keeps its buffer from line to line allocates
// nothing once it has grown.
void appendDescription(std::string& line, Direction direction, platform::MessageId id,
                       platform::WParam wParam, platform::LParam lParam, std::string_view text);

// Takes each entry on the adding thread, as it is added, without an entry built for it: a
// program's output writer, which has to keep up with every message the host handles.
class TraceStream {
 public:
  virtual void take(Direction direction, platform::MessageId id, platform::WParam wParam,
                    platform::LParam lParam, std::string_view text) = 0;

 protected:
  ~TraceStream() = default;
};

// Written by the host's thread, read by any other. It keeps only the latest entries, so a long
// run or the host console stays within a fixed size: a ring of `capacity` entries, or none at
// all, with the entries going only to the listener. Once the ring has gone round, adding an
// entry reuses the storage of the one it replaces and allocates nothing; a listener, when there
// is one, gets an entry of its own.
class Trace {
 public:
  using Listener = std::function<void(const TraceEntry&)>;
  static constexpr std::size_t defaultCapacity = 4096;

  explicit Trace(std::size_t capacity = defaultCapacity);

  // In line for an entry that only counts, as every one of zelt-host's does when nobody watches
  // it: the call and its five arguments would cost more than the count.
  void add(Direction direction, platform::MessageId id, platform::WParam wParam,
           platform::LParam lParam, std::string_view text = {}) {
    if (!stream_.load(std::memory_order_acquire) && countedOnly()) return;
    addSomewhere(direction, id, wParam, lParam, text);
  }
  void add(const TraceEntry& entry);
  // Called on the adding thread with each entry as it is added, outside the trace's lock (it
  // may add again), e.g. to merge the traces of several hosts and a client's callbacks into one
  // sequence.
  void setListener(Listener listener);
  // Set before the host serves and cleared after, or on the adding thread: it is not kept
  // alive while an entry is being taken, so that taking one costs no reference count.
  void streamTo(TraceStream* stream);
  // 0 keeps nothing: the entries then only stream to the listener. Drops what is kept.
  void setCapacity(std::size_t capacity);
  std::size_t capacity() const;
  // The kept entries, oldest first.
  std::vector<TraceEntry> entries() const;
  // Entries added since the last clear that are no longer kept.
  std::uint64_t dropped() const;
  void clear();

 private:
  void addSomewhere(Direction direction, platform::MessageId id, platform::WParam wParam,
                    platform::LParam lParam, std::string_view text);
  // Counts the entry and is true when nothing more is to be done with it. A trace that keeps
  // nothing and has no listener takes no lock for an entry: zelt-host's, whose every message
  // would otherwise pay for it.
  bool countedOnly() {
    if (keeping_.load(std::memory_order_acquire)) return false;
    countOne();
    return true;
  }
  // Entries are added on one thread, so the count needs no read-modify-write, which would cost
  // zelt-host's every message about what a lock does; a clear on another thread never writes it.
  void countOne() {
    added_.store(added_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  // Under mutex_, after the capacity or the listener changed.
  void updateKeeping();
  void store(Direction direction, platform::MessageId id, platform::WParam wParam,
             platform::LParam lParam, std::string_view text);

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::vector<TraceEntry> ring_;  // grows to capacity_, then is written round
  std::size_t next_ = 0;          // where the next entry goes once the ring is full
  // Only the adding thread writes it, and it only grows; a clear marks where it stood instead.
  std::atomic<std::uint64_t> added_{0};
  std::uint64_t addedBeforeClear_ = 0;
  // Shared, so that the adding thread takes a reference under the lock without copying the
  // callable, and a listener replaced meanwhile lives until its last call has returned.
  std::shared_ptr<const Listener> listener_;
  // Whether entries are kept or listened to: when neither, they are only counted.
  std::atomic<bool> keeping_;
  std::atomic<TraceStream*> stream_{nullptr};
};

}  // namespace host
