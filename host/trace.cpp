#include "trace.h"

#include <cstdio>

#include "host_messages.h"
#include "message_line.h"

namespace host {
namespace {

using namespace hostlink;

constexpr platform::WParam sendNowFlag = 0x8000;

const char* redundancyCodeName(platform::WParam code) {
  switch (code) {
    case 1:
      return "rx";
    case 2:
      return "tx";
    case 3:
      return "tx forced";
    default:
      return "unknown";
  }
}

// What the protocol packs into a message's arguments, spelled out.
std::string meaning(const TraceEntry& entry) {
  char text[64] = {};
  const auto low16 = [](auto value) { return static_cast<unsigned>(value) & 0xFFFF; };
  switch (entry.id) {
    case IDRV_SET_SLOT:
      std::snprintf(text, sizeof text, " index=%u%s",
                    static_cast<unsigned>(entry.wParam & ~sendNowFlag),
                    entry.wParam & sendNowFlag ? " sendNow" : "");
      break;
    case IDRV_SEND_SLOT_RANGE:
      std::snprintf(text, sizeof text, " slots=%u..%u", static_cast<unsigned>(entry.wParam),
                    low16(entry.lParam));
      break;
    case IDRV_SET_REDUNDANCY:
      std::snprintf(text, sizeof text, " code=%s", redundancyCodeName(entry.wParam));
      break;
    case IDRV_SET_REDUNDANCY_MASTER:
      std::snprintf(text, sizeof text, " master=%u device=%u",
                    low16(static_cast<std::uint32_t>(entry.lParam) >> 16), low16(entry.lParam));
      break;
    default:
      break;
  }
  return text;
}

}  // namespace

std::string describe(const TraceEntry& entry) {
  auto line = messageLineStart(entry, "message 0x%04x", " wParam=0x%llx lParam=%lld");
  line += meaning(entry);
  if (!entry.text.empty()) line += " text=\"" + entry.text + "\"";
  return line;
}

std::ostream& operator<<(std::ostream& out, const TraceEntry& entry) {
  return out << describe(entry);
}

Trace::Trace(std::size_t capacity) : capacity_(capacity) {}

// The entry is written straight into the ring; only a listener gets an entry built for it.
void Trace::add(Direction direction, platform::MessageId id, platform::WParam wParam,
                platform::LParam lParam, std::string_view text) {
  std::shared_ptr<const Listener> listener;
  {
    std::lock_guard lock(mutex_);
    store(direction, id, wParam, lParam, text);
    listener = listener_;
  }
  if (listener) (*listener)(TraceEntry{direction, id, wParam, lParam, std::string(text)});
}

void Trace::add(const TraceEntry& entry) {
  std::shared_ptr<const Listener> listener;
  {
    std::lock_guard lock(mutex_);
    store(entry.direction, entry.id, entry.wParam, entry.lParam, entry.text);
    listener = listener_;
  }
  if (listener) (*listener)(entry);
}

void Trace::store(Direction direction, platform::MessageId id, platform::WParam wParam,
                  platform::LParam lParam, std::string_view text) {
  ++added_;
  if (capacity_ == 0) return;
  if (ring_.size() < capacity_) {
    ring_.push_back(TraceEntry{direction, id, wParam, lParam, std::string(text)});
    return;
  }
  auto& kept = ring_[next_];
  kept.direction = direction;
  kept.id = id;
  kept.wParam = wParam;
  kept.lParam = lParam;
  kept.text.assign(text);
  next_ = (next_ + 1) % capacity_;
}

void Trace::setListener(Listener listener) {
  auto shared = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
  std::lock_guard lock(mutex_);
  listener_ = std::move(shared);
}

void Trace::setCapacity(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
  ring_.clear();
  ring_.shrink_to_fit();
  next_ = 0;
  added_ = 0;
}

std::size_t Trace::capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

std::vector<TraceEntry> Trace::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<TraceEntry> ordered;
  ordered.reserve(ring_.size());
  ordered.insert(ordered.end(), ring_.begin() + static_cast<std::ptrdiff_t>(next_), ring_.end());
  ordered.insert(ordered.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(next_));
  return ordered;
}

std::uint64_t Trace::dropped() const {
  std::lock_guard lock(mutex_);
  return added_ - ring_.size();
}

void Trace::clear() {
  std::lock_guard lock(mutex_);
  ring_.clear();
  next_ = 0;
  added_ = 0;
}

}  // namespace host
