#include "event_feed.h"

#include <algorithm>
#include <thread>

namespace console {

EventFeed::EventFeed(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)), slots_(new Slot[capacity_]) {}

void EventFeed::lock(const Slot& slot) {
  while (slot.busy.exchange(true, std::memory_order_acquire)) {
    while (slot.busy.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
}

FeedPage EventFeed::after(std::uint64_t sequence, std::size_t limit) const {
  FeedPage page;
  const auto last = lastSequence();
  if (sequence >= last) return page;
  const auto oldestKept = last >= capacity_ ? last - capacity_ + 1 : 1;
  auto next = std::max(sequence + 1, oldestKept);
  page.missed = next - sequence - 1;
  for (; next <= last && page.events.size() < limit; ++next) {
    const auto& slot = slots_[(next - 1) % capacity_];
    lock(slot);
    // Written over meanwhile by a newer event: this one is lost to the reader.
    const bool kept = slot.event.sequence == next;
    if (kept) page.events.push_back(slot.event);
    unlock(slot);
    page.missed += kept ? 0 : 1;
  }
  return page;
}

}  // namespace console
