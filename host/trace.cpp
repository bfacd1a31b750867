#include "trace.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "host_messages.h"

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

// Numbers are written with to_chars rather than a printf: the writer of zelt-host describes
// every message the host handles, and the formatting is most of what that costs.
template <typename Number>
void appendNumber(std::string& line, Number number, int base = 10) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number, base).ptr;
  line.append(digits, end);
}

void appendName(std::string& line, platform::MessageId id) {
  if (const char* name = messageName(id)) {
    line += name;
    return;
  }
  char digits[16];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), id, 16).ptr;
  line += "message 0x";
  // At least four digits, as "%04x" gives them.
  line.append(std::max<std::ptrdiff_t>(0, 4 - (end - digits)), '0');
  line.append(digits, end);
}

unsigned low16(std::uint64_t value) { return static_cast<unsigned>(value & 0xFFFF); }

// What the protocol packs into a message's arguments, spelled out.
void appendMeaning(std::string& line, platform::MessageId id, platform::WParam wParam,
                   platform::LParam lParam) {
  switch (id) {
    case IDRV_SET_SLOT:
      line += " index=";
      appendNumber(line, static_cast<unsigned>(wParam & ~sendNowFlag));
      if (wParam & sendNowFlag) line += " sendNow";
      break;
    case IDRV_SEND_SLOT_RANGE:
      line += " slots=";
      appendNumber(line, static_cast<unsigned>(wParam));
      line += "..";
      appendNumber(line, low16(static_cast<std::uint64_t>(lParam)));
      break;
    case IDRV_SET_REDUNDANCY:
      line += " code=";
      line += redundancyCodeName(wParam);
      break;
    case IDRV_SET_REDUNDANCY_MASTER:
      line += " master=";
      appendNumber(line, low16(static_cast<std::uint32_t>(lParam) >> 16));
      line += " device=";
      appendNumber(line, low16(static_cast<std::uint64_t>(lParam)));
      break;
    default:
      break;
  }
}

}  // namespace

void appendDescription(std::string& line, Direction direction, platform::MessageId id,
                       platform::WParam wParam, platform::LParam lParam, std::string_view text) {
  line += direction == Direction::received ? "received " : "sent ";
  appendName(line, id);
  line += " wParam=0x";
  appendNumber(line, static_cast<unsigned long long>(wParam), 16);
  line += " lParam=";
  appendNumber(line, static_cast<long long>(lParam));
  appendMeaning(line, id, wParam, lParam);
  if (text.empty()) return;
  line += " text=\"";
  line += text;
  line += '"';
}

std::string describe(const TraceEntry& entry) {
  std::string line;
  appendDescription(line, entry.direction, entry.id, entry.wParam, entry.lParam, entry.text);
  return line;
}

std::ostream& operator<<(std::ostream& out, const TraceEntry& entry) {
  return out << describe(entry);
}

Trace::Trace(std::size_t capacity) : capacity_(capacity), keeping_(capacity > 0) {}

// The entry is written straight into the ring; only a listener gets an entry built for it.
void Trace::addSomewhere(Direction direction, platform::MessageId id, platform::WParam wParam,
                         platform::LParam lParam, std::string_view text) {
  if (auto* stream = stream_.load(std::memory_order_acquire)) {
    stream->take(direction, id, wParam, lParam, text);
  }
  if (countedOnly()) return;
  std::shared_ptr<const Listener> listener;
  {
    std::lock_guard lock(mutex_);
    store(direction, id, wParam, lParam, text);
    listener = listener_;
  }
  if (listener) (*listener)(TraceEntry{direction, id, wParam, lParam, std::string(text)});
}

void Trace::add(const TraceEntry& entry) {
  if (auto* stream = stream_.load(std::memory_order_acquire)) {
    stream->take(entry.direction, entry.id, entry.wParam, entry.lParam, entry.text);
  }
  if (countedOnly()) return;
  std::shared_ptr<const Listener> listener;
  {
    std::lock_guard lock(mutex_);
    store(entry.direction, entry.id, entry.wParam, entry.lParam, entry.text);
    listener = listener_;
  }
  if (listener) (*listener)(entry);
}

void Trace::updateKeeping() {
  keeping_.store(capacity_ > 0 || listener_, std::memory_order_release);
}

void Trace::store(Direction direction, platform::MessageId id, platform::WParam wParam,
                  platform::LParam lParam, std::string_view text) {
  countOne();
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
  updateKeeping();
}

void Trace::streamTo(TraceStream* stream) { stream_.store(stream, std::memory_order_release); }

void Trace::setCapacity(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
  updateKeeping();
  ring_.clear();
  ring_.shrink_to_fit();
  next_ = 0;
  addedBeforeClear_ = added_.load(std::memory_order_relaxed);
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
  return added_.load(std::memory_order_relaxed) - addedBeforeClear_ - ring_.size();
}

void Trace::clear() {
  std::lock_guard lock(mutex_);
  ring_.clear();
  next_ = 0;
  addedBeforeClear_ = added_.load(std::memory_order_relaxed);
}

}  // namespace host
