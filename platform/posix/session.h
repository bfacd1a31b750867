// The process's view of its session of processes (the design is in session_layout.h): thread
// slots, window records, inboxes and answers in the shared segment.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session_layout.h"

namespace platform::posix::session {

// How often a waiting sender looks whether its receiver still lives.
inline constexpr auto liveCheckInterval = std::chrono::milliseconds(10);
// The owner slot of a window that other processes cannot reach (no slot was free).
inline constexpr std::uint32_t unreachable = threadSlotCount;

// A window of the session as a record shows it, with an owner found alive.
struct RemoteWindow {
  std::uint32_t handle = 0;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  std::int32_t pid = 0;
  explicit operator bool() const { return handle != 0; }
};

enum class Written { yes, full, closed };

class Session {
 public:
  // The process's session, opened on first use; null when the process keeps its messaging to
  // itself (the reason went to the diagnostic channel once).
  static Session* process();

  ThreadSlot& slot(std::uint32_t index) { return segment_->slots[index]; }
  Segment& segment() { return *segment_; }

  // A slot for the calling thread, its own until it releases it. Nothing when all are taken.
  std::optional<std::uint32_t> attachThread();
  // The calling thread's own slot, at the thread's end, after its windows went: the sends in its
  // inbox are answered 0, its posts dropped.
  void releaseThread(std::uint32_t index);
  // Whether the slot's thread still lives with this generation. A slot whose thread died is
  // reaped on the way.
  bool isLive(std::uint32_t index, std::uint32_t generation);
  // As isLive, but also true while the thread, or the process that reaps it, is still answering
  // what its closed inbox holds: a sender waiting there is about to have its answer.
  bool mayStillAnswer(std::uint32_t index, std::uint32_t generation);

  // The full handle of a new window, or 0 when every index is taken.
  std::uint32_t addWindow(const std::string& className, bool topLevel, std::uint32_t slot);
  void removeWindow(std::uint32_t handle);
  // A window of another process that the handle (or its 16-bit form) names.
  RemoteWindow find(std::uint32_t requested);
  // The top-level windows of the session whose owners live, newest first.
  std::vector<std::uint32_t> topLevelWindows();
  std::optional<std::string> className(std::uint32_t requested);

  // Writes the whole record (and its bytes, but for the zeros they end in) into the slot's
  // inbox, then wakes its thread; the record's length follows from the bytes. For a send, the
  // sender's cell already awaits the record's token (armedToken()).
  Written write(std::uint32_t slot, std::uint32_t generation, const InboxRecord& record,
                const void* bytes);
  // The owner thread's next record, checked; false when there is none. Bytes that make no record
  // are reported and skipped, up to the next record that checks or the writers' tail.
  bool take(ThreadSlot& slot, InboxRecord& record, std::vector<unsigned char>& bytes);
  // Answers a send: the result into the sender's cell, then its token, then a wakeup.
  void answer(const InboxRecord& send, std::int64_t result);

  static bool names(std::uint32_t requested, std::uint32_t live) {
    const auto upper = requested >> 16;
    return requested == live ||
           ((upper == 0 || upper == 0xFFFF) && (requested & 0xFFFF) == (live & 0xFFFF));
  }

 private:
  Session(int directory, std::string path, int file, Segment* segment)
      : directory_(directory), path_(std::move(path)), file_(file), segment_(segment) {}
  static Session* open();
  void leave();
  void reap(std::uint32_t index);
  bool ownerHolds(std::uint32_t index, std::uint32_t generation, bool closedCounts);
  void refuseInbox(ThreadSlot& slot);
  // The record sealed at the running position, if it frames within `available` bytes.
  static bool takeAt(ThreadSlot& slot, std::uint32_t head, std::uint32_t available,
                     InboxRecord& record, std::vector<unsigned char>& bytes);
  // Under the writers' lock, from where the reader stands to the writers' tail.
  static bool walkToTail(ThreadSlot& slot, InboxRecord& record, std::vector<unsigned char>& bytes);
  static void skipTo(ThreadSlot& slot, std::uint32_t position);
  static void restoreBounds(ThreadSlot& slot);
  void freeWindowRecord(std::uint16_t index);
  bool makeSegment();

  int directory_;
  std::string path_;
  int file_;
  Segment* segment_;
  std::uint32_t pid_ = 0;
};

// One line on the diagnostic channel, "stand-in session: " and the text.
void report(const std::string& text);

}  // namespace platform::posix::session
