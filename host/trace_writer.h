// Writes a program's output lines, the trace's among them, on a thread of its own, so that the
// thread that handles the messages never waits for the output: it only copies the entry into a
// ring of bytes, with no lock and no allocation, and the writer describes it and writes it later,
// together with whatever else has queued meanwhile. Lines come out in the order they were given,
// trace or not.
//
// While messages keep coming the writer looks for more every millisecond (every ten once two
// looks in a row found some), and whoever queues wakes nobody; only the first line after a quiet
// spell wakes it, or, should the line come just as the writer goes to sleep, the writer's own look
// a tenth of a second later. When the output falls so far behind that the ring is full, what
// does not fit is dropped, never waited for, and counted: the writer says "trace: N lines
// dropped" where they were missed, once there is room again or when it stops.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "trace.h"

namespace host {

class TraceWriter final : public TraceStream {
 public:
  // Called on the writer's thread with one or more whole lines, each ending in '\n'.
  using Sink = std::function<void(const std::string& lines)>;
  // Some seconds of a busy host's trace: room enough for an output that stalls for a moment.
  static constexpr std::size_t defaultCapacity = std::size_t{4} << 20;

  // `capacity` is in bytes, rounded up to a power of two; each line takes a few dozen besides
  // its text, and one longer than half the ring is dropped.
  // How long a quiet writer sleeps unless woken: the longest that a line queued just as it
  // went to sleep can wait.
  static constexpr std::chrono::milliseconds defaultIdleLook{100};

  explicit TraceWriter(Sink sink, std::size_t capacity = defaultCapacity,
                       std::chrono::milliseconds idleLook = defaultIdleLook);
  // Writes everything still queued first.
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Both queue from one thread at a time, the one that handles the messages: the ring has a
  // single producer, which is what spares it a lock.
  // "trace " and the entry as describe() gives it.
  void take(Direction direction, platform::MessageId id, platform::WParam wParam,
            platform::LParam lParam, std::string_view text) override;
  void writeLine(std::string_view line);

 private:
  enum class Kind : std::uint8_t;
  struct Record;

  // On the producing thread.
  void queue(const Record& record, std::string_view text);
  bool storable(std::string_view text) const;
  bool put(const Record& record, std::string_view text);
  std::size_t offsetOf(std::uint64_t position) const;
  bool fits(std::size_t size);
  void wakeIfNeeded(std::uint64_t head);
  bool moreThanHalfFull(std::uint64_t head);

  // On the writer's thread.
  void run();
  // Describes the records from `tail_` up to `head`, and returns where they end.
  std::uint64_t appendLines(std::string& lines, std::uint64_t head) const;
  static void appendRecord(std::string& lines, const std::byte* bytes);
  static void appendDropped(std::string& lines, std::uint64_t count);
  void waitUntilWoken(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds interval);
  void sleepUntilWoken(std::unique_lock<std::mutex>& lock);

  Sink sink_;
  std::chrono::milliseconds idleLook_;
  std::size_t capacity_;
  std::unique_ptr<std::byte[]> ring_;
  // Bytes ever queued and ever written: the producer moves head_, the writer tail_, each in a
  // cache line of its own, so that neither's writes take the line from the other's thread.
  alignas(64) std::atomic<std::uint64_t> head_{0};
  std::uint64_t tailSeen_ = 0;  // the producer's last look at tail_
  // Lines the producer could not queue and has not yet said so; the writer reads it when it stops.
  std::atomic<std::uint64_t> unsaidDrops_{0};
  alignas(64) std::atomic<std::uint64_t> tail_{0};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> idle_{false};   // the writer sleeps until woken, or a long while
  std::atomic<bool> woken_{false};  // set under mutex_, so that no notification is missed
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host
