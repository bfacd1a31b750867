#include "event_feed.h"

#include <algorithm>
#include <mutex>

namespace console {

EventFeed::EventFeed(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)), slots_(new Slot[capacity_]) {}

FeedPage EventFeed::after(std::uint64_t sequence, std::size_t limit) const {
  FeedPage page;
  const auto last = lastSequence();
  if (sequence >= last) return page;
  const auto oldestKept = last >= capacity_ ? last - capacity_ + 1 : 1;
  auto next = std::max(sequence + 1, oldestKept);
  page.missed = next - sequence - 1;
  // Grown beforehand, so that no copy is made twice while a slot is held.
  page.events.reserve(std::min<std::uint64_t>(limit, last - next + 1));
  for (; next <= last && page.events.size() < limit; ++next) {
    const auto& slot = slots_[(next - 1) % capacity_];
    std::lock_guard lock(slot.lock);
    // Written over meanwhile by a newer event: this one is lost to the reader.
    const bool kept = slot.event.sequence == next;
    if (kept) page.events.push_back(slot.event);
    page.missed += kept ? 0 : 1;
  }
  return page;
}

}  // namespace console
