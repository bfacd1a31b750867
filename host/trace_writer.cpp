#include "trace_writer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <utility>

namespace host {
namespace {

// How long the writer waits for more before it writes what it has, and how many such waits
// that find nothing make a quiet spell. Under a stream of messages (two looks in a row that
// find lines, or one that finds many) it waits longer, so that it takes the core from the
// threads that handle them less often, in longer turns: each turn costs them more than its own
// work, since the other side of a round trip then waits the turn out. Under Wine each turn is
// also four requests to the one server that every message of the round trip goes through, and
// as many again for the reader of the output.
constexpr auto pollInterval = std::chrono::milliseconds(1);
constexpr auto busyPollInterval = std::chrono::milliseconds(10);
constexpr std::size_t busyBatchBytes = 8192;
constexpr int quietPolls = 20;
// Records start at multiples of this, so that the few bytes left before the ring's end always
// hold a record's size and kind.
constexpr std::size_t alignment = 8;

constexpr std::size_t roundUp(std::size_t size) {
  return (size + alignment - 1) / alignment * alignment;
}

}  // namespace

// `wrap` fills the end of the ring where the next record did not fit; the records go on at its
// start.
enum class TraceWriter::Kind : std::uint8_t { trace, line, dropped, wrap };

// As the ring holds it, followed by its text. Only `size` and `kind` are written for a wrap.
struct TraceWriter::Record {
  std::uint32_t size = 0;  // with the text, rounded up to the alignment
  Kind kind = Kind::line;
  Direction direction = Direction::received;
  std::uint32_t textLength = 0;
  platform::MessageId id = 0;
  std::uint64_t wParam = 0;  // or, for `dropped`, how many lines were
  std::int64_t lParam = 0;
};

TraceWriter::TraceWriter(Sink sink, std::size_t capacity, std::chrono::milliseconds idleLook)
    : sink_(std::move(sink)),
      idleLook_(idleLook),
      capacity_(std::bit_ceil(std::max(capacity, 2 * roundUp(sizeof(Record))))),
      ring_(std::make_unique<std::byte[]>(capacity_)),
      thread_([this] { run(); }) {
  static_assert(offsetof(Record, kind) + sizeof(Kind) <= alignment);
}

TraceWriter::~TraceWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TraceWriter::take(Direction direction, platform::MessageId id, platform::WParam wParam,
                       platform::LParam lParam, std::string_view text) {
  Record record;
  record.kind = Kind::trace;
  record.direction = direction;
  record.id = id;
  record.wParam = static_cast<std::uint64_t>(wParam);
  record.lParam = static_cast<std::int64_t>(lParam);
  queue(record, text);
}

void TraceWriter::writeLine(std::string_view line) { queue(Record{}, line); }

// Lines dropped are said where they were missed, before the next line that is queued. The
// producer alone writes unsaidDrops_, so it needs no read-modify-write.
void TraceWriter::queue(const Record& record, std::string_view text) {
  auto unsaid = unsaidDrops_.load(std::memory_order_relaxed);
  if (!storable(text)) {
    unsaidDrops_.store(unsaid + 1, std::memory_order_relaxed);
    return;
  }
  if (unsaid > 0) {
    Record dropped;
    dropped.kind = Kind::dropped;
    dropped.wParam = unsaid;
    // Not said yet, so this line must not come first.
    if (!put(dropped, {})) {
      unsaidDrops_.store(unsaid + 1, std::memory_order_relaxed);
      return;
    }
    unsaid = 0;
  }
  if (!put(record, text)) ++unsaid;
  unsaidDrops_.store(unsaid, std::memory_order_relaxed);
}

// A mask rather than a division, which a 32-bit target makes a call for 64-bit numbers.
std::size_t TraceWriter::offsetOf(std::uint64_t position) const {
  return static_cast<std::size_t>(position & (capacity_ - 1));
}

bool TraceWriter::fits(std::size_t size) {
  const auto head = head_.load(std::memory_order_relaxed);
  if (head + size - tailSeen_ <= capacity_) return true;
  tailSeen_ = tail_.load(std::memory_order_acquire);
  return head + size - tailSeen_ <= capacity_;
}

// A record of at most half the ring always fits once the writer has caught up, wherever it
// would start; a longer one never is queued.
bool TraceWriter::storable(std::string_view text) const {
  return text.size() <= capacity_ / 2 && roundUp(sizeof(Record) + text.size()) <= capacity_ / 2;
}

bool TraceWriter::put(const Record& record, std::string_view text) {
  const auto size = roundUp(sizeof(Record) + text.size());
  auto head = head_.load(std::memory_order_relaxed);
  auto offset = offsetOf(head);
  const auto untilEnd = capacity_ - offset;
  const bool wraps = size > untilEnd;
  if (!fits(wraps ? untilEnd + size : size)) return false;
  if (wraps) {
    const Record wrap{static_cast<std::uint32_t>(untilEnd), Kind::wrap};
    std::memcpy(&ring_[offset], &wrap, offsetof(Record, kind) + sizeof wrap.kind);
    head += untilEnd;
    offset = 0;
  }
  Record written = record;
  written.size = static_cast<std::uint32_t>(size);
  written.textLength = static_cast<std::uint32_t>(text.size());
  std::memcpy(&ring_[offset], &written, sizeof written);
  if (!text.empty()) std::memcpy(&ring_[offset + sizeof written], text.data(), text.size());
  // Only a release: a sequentially consistent store here, which would guarantee that a writer
  // going to sleep just now is seen asleep and woken, waits for the record's stores to reach
  // the cache line that the writer last read, and costs more than the rest of the record. The
  // writer that is missed so sees the record when its sleep times out.
  head_.store(head + size, std::memory_order_release);
  wakeIfNeeded(head + size);
  return true;
}

// The writer is woken when it sleeps, and also, lest the ring fill up while it waits its turn,
// once the ring is half full; either only once until it has looked.
void TraceWriter::wakeIfNeeded(std::uint64_t head) {
  if (woken_.load(std::memory_order_relaxed)) return;
  if (!idle_.load(std::memory_order_relaxed) && !moreThanHalfFull(head)) return;
  {
    std::lock_guard lock(mutex_);
    woken_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_one();
}

bool TraceWriter::moreThanHalfFull(std::uint64_t head) {
  if (head - tailSeen_ <= capacity_ / 2) return false;
  tailSeen_ = tail_.load(std::memory_order_acquire);
  return head - tailSeen_ > capacity_ / 2;
}

std::uint64_t TraceWriter::appendLines(std::string& lines, std::uint64_t head) const {
  auto at = tail_.load(std::memory_order_relaxed);
  while (at != head) {
    const auto* bytes = &ring_[offsetOf(at)];
    std::uint32_t size = 0;
    Kind kind{};
    std::memcpy(&size, bytes + offsetof(Record, size), sizeof size);
    std::memcpy(&kind, bytes + offsetof(Record, kind), sizeof kind);
    if (kind != Kind::wrap) appendRecord(lines, bytes);
    at += size;
  }
  return at;
}

void TraceWriter::appendRecord(std::string& lines, const std::byte* bytes) {
  Record record;
  std::memcpy(&record, bytes, sizeof record);
  const std::string_view text(reinterpret_cast<const char*>(bytes + sizeof record),
                              record.textLength);
  switch (record.kind) {
    case Kind::trace:
      lines += "trace ";
      appendDescription(lines, record.direction, record.id,
                        static_cast<platform::WParam>(record.wParam),
                        static_cast<platform::LParam>(record.lParam), text);
      break;
    case Kind::dropped:
      appendDropped(lines, record.wParam);
      break;
    default:
      lines += text;
      break;
  }
  lines += '\n';
}

void TraceWriter::appendDropped(std::string& lines, std::uint64_t count) {
  lines += "trace: ";
  lines += std::to_string(count);
  lines += count == 1 ? " line dropped" : " lines dropped";
}

void TraceWriter::run() {
  std::string lines;
  int emptyPolls = 0;
  bool foundBefore = false;
  for (;;) {
    const auto head = head_.load(std::memory_order_acquire);
    lines.clear();
    if (head != tail_.load(std::memory_order_relaxed)) {
      // The bytes are described before the producer may reuse them.
      tail_.store(appendLines(lines, head), std::memory_order_release);
      sink_(lines);
    }
    std::unique_lock lock(mutex_);
    if (stopping_) {
      // Whatever was queued before the stop is visible now.
      if (head_.load(std::memory_order_acquire) != tail_.load(std::memory_order_relaxed)) continue;
      break;
    }
    emptyPolls = lines.empty() ? emptyPolls + 1 : 0;
    const bool streaming = lines.size() >= busyBatchBytes || (!lines.empty() && foundBefore);
    foundBefore = !lines.empty();
    if (streaming) {
      waitUntilWoken(lock, busyPollInterval);
    } else if (emptyPolls < quietPolls) {
      waitUntilWoken(lock, pollInterval);
    } else {
      sleepUntilWoken(lock);
    }
  }
  if (const auto unsaid = unsaidDrops_.load(std::memory_order_relaxed)) {
    lines.clear();
    appendDropped(lines, unsaid);
    lines += '\n';
    sink_(lines);
  }
}

void TraceWriter::waitUntilWoken(std::unique_lock<std::mutex>& lock,
                                 std::chrono::milliseconds interval) {
  wake_.wait_for(lock, interval,
                 [this] { return woken_.load(std::memory_order_relaxed) || stopping_; });
  woken_.store(false, std::memory_order_relaxed);
}

void TraceWriter::sleepUntilWoken(std::unique_lock<std::mutex>& lock) {
  idle_.store(true, std::memory_order_relaxed);
  if (head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_relaxed)) {
    waitUntilWoken(lock, idleLook_);
  }
  idle_.store(false, std::memory_order_relaxed);
}

}  // namespace host
