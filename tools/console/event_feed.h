// The latest events of the host for streams to read at their own pace: a ring that the writer
// fills and readers copy from, slot by slot. Each slot has a brief lock of its own, held only
// while one event is written or copied, so the writer waits at most for one copy.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "brief_lock.h"
#include "trace.h"

namespace console {

struct FeedEvent {
  enum class Kind { trace, slot };
  std::uint64_t sequence = 0;
  double timeMs = 0;
  Kind kind = Kind::trace;
  int device = 0;          // 0: not known
  host::TraceEntry entry;  // for a trace event
  int index = 0;           // for a slot event: the slot, its value in entry.text
};

struct FeedPage {
  std::vector<FeedEvent> events;  // oldest first
  std::uint64_t missed = 0;       // events after the reader's last that are no longer kept
};

class EventFeed {
 public:
  explicit EventFeed(std::size_t capacity);

  // One writer at a time: the caller orders the appends. `fill` writes the event's content;
  // its sequence is given. Returns the sequence.
  template <typename Fill>
  std::uint64_t append(Fill fill) {
    const auto sequence = written_ + 1;
    auto& slot = slots_[(sequence - 1) % capacity_];
    {
      std::lock_guard lock(slot.lock);
      slot.event.sequence = sequence;
      fill(slot.event);
    }
    written_ = sequence;
    published_.store(sequence, std::memory_order_release);
    return sequence;
  }

  // Safe from any thread.
  std::uint64_t lastSequence() const { return published_.load(std::memory_order_acquire); }
  // The events after `sequence`, at most `limit` of them.
  FeedPage after(std::uint64_t sequence, std::size_t limit) const;

 private:
  struct Slot {
    mutable BriefLock lock;
    FeedEvent event;
  };

  const std::size_t capacity_;
  std::unique_ptr<Slot[]> slots_;
  std::uint64_t written_ = 0;  // the writer's own count
  std::atomic<std::uint64_t> published_{0};
};

}  // namespace console
