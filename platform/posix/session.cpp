#include "session.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform.h"
#include "session_directory.h"

namespace platform::posix::session {
namespace {

constexpr const char* segmentName = "segment";
constexpr std::uint32_t ringMask = inboxBytes - 1;
static_assert(std::endian::native ==
              std::endian::little);  // a record's length is its first word's low half

void initializeRobust(pthread_mutex_t& mutex) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

// A robust lock: when its holder died, what it guarded is taken as it stands. Every writer
// under these locks publishes its work with a last single store, so what it left half done is
// invisible.
class RobustLock {
 public:
  explicit RobustLock(pthread_mutex_t& mutex) : mutex_(mutex) {
    if (pthread_mutex_lock(&mutex_) == EOWNERDEAD) pthread_mutex_consistent(&mutex_);
  }
  ~RobustLock() { pthread_mutex_unlock(&mutex_); }
  RobustLock(const RobustLock&) = delete;
  RobustLock& operator=(const RobustLock&) = delete;

 private:
  pthread_mutex_t& mutex_;
};

// The writers' lock of an inbox. A writer that died holding it may have taken a place that it
// never sealed: the place is given back, so that the reader, which stops at the first place not
// sealed, finds the record written there next.
class InboxLock {
 public:
  explicit InboxLock(ThreadSlot& slot) : slot_(slot) {
    if (pthread_mutex_lock(&slot_.inbox) == EOWNERDEAD) {
      giveBackUnsealedPlace();
      pthread_mutex_consistent(&slot_.inbox);
    }
  }
  ~InboxLock() { pthread_mutex_unlock(&slot_.inbox); }
  InboxLock(const InboxLock&) = delete;
  InboxLock& operator=(const InboxLock&) = delete;

 private:
  void giveBackUnsealedPlace() {
    const auto start = slot_.lastPlace;
    const auto end = slot_.tail.load(std::memory_order_relaxed);
    if (start == end || end - start > longestRecord) return;  // the bounds' own fault, if any
    const auto sealed = sealAt(slot_, start).load(std::memory_order_acquire) ==
                        sealFor(start, slot_.generation.load(std::memory_order_relaxed));
    if (!sealed) slot_.tail.store(start, std::memory_order_release);
  }

  ThreadSlot& slot_;
};

void copyIn(ThreadSlot& slot, std::uint32_t at, const void* data, std::uint32_t size) {
  const auto offset = at & ringMask;
  const auto first = std::min(size, inboxBytes - offset);
  std::memcpy(slot.ring + offset, data, first);
  std::memcpy(slot.ring, static_cast<const unsigned char*>(data) + first, size - first);
}

void copyOut(const ThreadSlot& slot, std::uint32_t at, void* data, std::uint32_t size) {
  const auto offset = at & ringMask;
  const auto first = std::min(size, inboxBytes - offset);
  std::memcpy(data, slot.ring + offset, first);
  std::memcpy(static_cast<unsigned char*>(data) + first, slot.ring, size - first);
}

bool frames(const InboxRecord& record, std::uint32_t available) {
  if (record.check != recordCheck(record)) return false;
  if (record.length < sizeof(InboxRecord) || record.length > available ||
      record.length % recordAlign != 0) {
    return false;
  }
  if (record.kind == RecordKind::post) {
    return record.hasCopyData == 0 && record.length == sizeof(InboxRecord);
  }
  if (record.kind != RecordKind::send || record.hasCopyData > 1) return false;
  if (record.hasCopyData == 0) return record.length == sizeof(InboxRecord) && record.copySize == 0;
  return record.copySize <= copyDataLimit && record.length <= recordLength(record.copySize);
}

// How many of a WM_COPYDATA's bytes travel: all up to the line that holds the last byte that is
// not zero. The receiver makes the zeros after them anew, so a 512-byte block that holds a short
// text moves two lines between the cores instead of nine.
std::uint32_t carriedBytes(const void* bytes, std::uint32_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  const auto anyNonZero = [at](std::uint32_t from, std::uint32_t to) {
    std::uint64_t any = 0;
    for (; from + sizeof any <= to; from += sizeof any) {
      std::uint64_t word;
      std::memcpy(&word, at + from, sizeof word);
      any |= word;
    }
    for (; from < to; ++from) any |= at[from];
    return any != 0;
  };
  // Only whole lines are told apart, so a line is looked at as a whole, from the last one back.
  for (auto end = size; end > 0;) {
    const auto start = (end - 1) & ~(recordAlign - 1);
    if (anyNonZero(start, end)) return end;
    end = start;
  }
  return 0;
}

// The bytes a record carries, which may end before its copy-data does.
std::uint32_t carriedBytes(const InboxRecord& record) {
  return std::min(record.copySize, record.length - static_cast<std::uint32_t>(sizeof record));
}

bool segmentUsable(const Segment& segment) {
  return segment.header.magic == segmentMagic && segment.header.version == segmentVersion &&
         segment.header.size == sizeof(Segment) && segment.header.ready == 1;
}

Segment* mapSegment(int file) {
  void* memory = ::mmap(nullptr, sizeof(Segment), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<Segment*>(memory);
}

// A slot's thread is alive while it holds the slot's life lock; the kernel marks the lock when
// the thread dies. Leaves the lock as it found it, except for a dead owner's, which the caller
// gets to hold (and must make consistent).
enum class Liveness { alive, dead, unheld };
// A robust mutex's word holds its owner's thread id, and the kernel sets FUTEX_OWNER_DIED in it
// (clearing the id) when the owner dies: a held word without that mark is a live owner's, which a
// plain read tells without taking the line from the cores that read it too. Anything else is
// left to the lock's own trylock.
bool heldByALiveThread(pthread_mutex_t& mutex) {
  const auto word = static_cast<std::uint32_t>(
      std::atomic_ref<int>(mutex.__data.__lock).load(std::memory_order_acquire));
  return (word & FUTEX_TID_MASK) != 0 && (word & FUTEX_OWNER_DIED) == 0;
}

Liveness probe(ThreadSlot& slot) {
  if (heldByALiveThread(slot.life)) return Liveness::alive;
  const int result = pthread_mutex_trylock(&slot.life);
  if (result == EBUSY) return Liveness::alive;
  if (result == EOWNERDEAD) return Liveness::dead;
  if (result == 0) pthread_mutex_unlock(&slot.life);
  return Liveness::unheld;
}

// A robust lock that no live thread holds, taken for the calling thread's lifetime on the slot.
bool takeHeld(pthread_mutex_t& mutex) {
  const int locked = pthread_mutex_trylock(&mutex);
  if (locked == EOWNERDEAD) pthread_mutex_consistent(&mutex);
  return locked == 0 || locked == EOWNERDEAD;
}

// After a locked instruction that made the owner's condition hold: the owner, about to sleep,
// either sees the condition or is seen asleep, without a fence of the notifier's own.
void wakeIfAsleep(WakeWord& word) {
  if (word.sleeping.load(std::memory_order_seq_cst)) Waker::notify(word, false);
}

}  // namespace

void report(const std::string& text) { outputDebugString(("stand-in session: " + text).c_str()); }

Session* Session::process() {
  static Session* const session = open();
  return session;
}

Session* Session::open() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto choice = sessionDirectory();
    if (!choice.path) {
      report("messaging stays within this process: " + choice.refusal);
      return nullptr;
    }
    const int directory =
        ::open(choice.path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0) {
      report("messaging stays within this process: " + *choice.path + ": " + std::strerror(errno));
      return nullptr;
    }
    ::flock(directory, LOCK_EX);
    struct stat status {};
    // The last process of the session may have removed the directory while this one waited.
    if (::fstat(directory, &status) != 0 || status.st_nlink == 0) {
      ::close(directory);
      continue;
    }
    const int file =
        ::openat(directory, segmentName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::string why;
    if (file < 0 || ::fstat(file, &status) != 0) {
      why = *choice.path + "/" + segmentName + ": " + std::strerror(errno);
    } else if (status.st_uid != ::geteuid() || (status.st_mode & 0077) != 0) {
      why = *choice.path + "/" + segmentName + " is not this user's alone";
    }
    if (!why.empty()) {
      if (file >= 0) ::close(file);
      ::close(directory);
      report("messaging stays within this process: " + why);
      return nullptr;
    }
    // Each process of the session holds a shared lock on the file while it lives; the kernel
    // drops it when the process dies. Whoever gets it exclusively is alone in the session.
    const bool alone = ::flock(file, LOCK_EX | LOCK_NB) == 0;
    Segment* segment = nullptr;
    if (static_cast<std::uint64_t>(status.st_size) == sizeof(Segment)) segment = mapSegment(file);
    auto* session = new Session(directory, *choice.path, file, segment);
    session->pid_ = static_cast<std::uint32_t>(::getpid());
    // What nobody lives in any more is made anew rather than trusted.
    if (alone || !segment || !segmentUsable(*segment)) {
      if (!alone) {
        report(
            "messaging stays within this process: the session's memory is not what it "
            "should be");
      } else if (!session->makeSegment()) {
        report("messaging stays within this process: the session's memory cannot be made");
      }
      if (!alone || !session->segment_) {
        ::flock(directory, LOCK_UN);
        ::close(file);
        ::close(directory);
        delete session;
        return nullptr;
      }
    }
    ::flock(file, LOCK_SH);
    ::flock(directory, LOCK_UN);
    std::atexit([] { Session::process()->leave(); });
    return session;
  }
  report("messaging stays within this process: the session directory keeps vanishing");
  return nullptr;
}

bool Session::makeSegment() {
  if (segment_) ::munmap(segment_, sizeof(Segment));
  segment_ = nullptr;
  if (::ftruncate(file_, 0) != 0 || ::ftruncate(file_, sizeof(Segment)) != 0) return false;
  segment_ = mapSegment(file_);
  if (!segment_) return false;
  auto& header = segment_->header;
  header.magic = segmentMagic;
  header.version = segmentVersion;
  header.size = sizeof(Segment);
  initializeRobust(header.lock);
  header.ready = 1;
  return true;
}

// The last process to leave takes the session's file and directory with it.
void Session::leave() {
  ::flock(directory_, LOCK_EX);
  if (::flock(file_, LOCK_EX | LOCK_NB) == 0) {
    ::unlinkat(directory_, segmentName, 0);
    ::rmdir(path_.c_str());
    ::rmdir(path_.substr(0, path_.find_last_of('/')).c_str());
  }
  ::flock(directory_, LOCK_UN);
}

std::optional<std::uint32_t> Session::attachThread() {
  auto& header = segment_->header;
  RobustLock lock(header.lock);
  for (std::uint32_t index = 0; index < threadSlotCount; ++index) {
    auto& slot = segment_->slots[index];
    if (slot.state.load(std::memory_order_acquire) != std::uint32_t(SlotState::free)) continue;
    if (!slot.initialized) {
      initializeRobust(slot.life);
      initializeRobust(slot.inbox);
      initializeRobust(slot.listAnchor);
      slot.initialized = 1;
    }
    if (!takeHeld(slot.life)) continue;
    if (!takeHeld(slot.listAnchor)) {
      pthread_mutex_unlock(&slot.life);
      continue;
    }
    {
      InboxLock inbox(slot);
      slot.readHead.store(0, std::memory_order_relaxed);
      slot.walkWanted.store(0, std::memory_order_relaxed);
      slot.tail.store(0, std::memory_order_relaxed);
      slot.lastPlace = slot.headSeen = 0;
      auto generation = slot.generation.load(std::memory_order_relaxed) + 1;
      if (generation == 0) generation = 1;
      slot.generation.store(generation, std::memory_order_relaxed);
      slot.readGeneration.store(generation, std::memory_order_relaxed);
      // What the slot's earlier thread sent may still be answered: its tokens are not the new
      // thread's to await.
      for (std::uint32_t depth = 0; depth < answerCellCount; ++depth) {
        auto& cell = slot.answerCell(depth);
        awaitAnswer(cell, unusedToken(cell));
      }
      slot.pid.store(std::int32_t(pid_), std::memory_order_relaxed);
      slot.state.store(std::uint32_t(SlotState::live), std::memory_order_release);
    }
    return index;
  }
  return std::nullopt;
}

void Session::refuseInbox(ThreadSlot& slot) {
  {
    InboxLock inbox(slot);
    slot.state.store(std::uint32_t(SlotState::closed), std::memory_order_release);
  }
  InboxRecord record{};
  std::vector<unsigned char> bytes;
  // Every take walks to the tail: nothing that was written may be left unanswered.
  for (;;) {
    slot.walkWanted.store(1, std::memory_order_relaxed);
    if (!take(slot, record, bytes)) break;
    if (record.kind == RecordKind::send) answer(record, 0);
  }
}

void Session::releaseThread(std::uint32_t index) {
  auto& slot = segment_->slots[index];
  refuseInbox(slot);
  {
    RobustLock lock(segment_->header.lock);
    slot.state.store(std::uint32_t(SlotState::free), std::memory_order_release);
  }
  pthread_mutex_unlock(&slot.listAnchor);
  pthread_mutex_unlock(&slot.life);
}

// The slot's thread died: the caller holds its life lock, marked by the kernel.
void Session::reap(std::uint32_t index) {
  auto& slot = segment_->slots[index];
  pthread_mutex_consistent(&slot.life);
  const auto generation = slot.generation.load(std::memory_order_relaxed);
  {
    RobustLock lock(segment_->header.lock);
    for (auto at = segment_->header.newest; at != noWindow;) {
      auto& window = segment_->windows[at];
      const auto next = window.older;
      if (window.threadSlot.load(std::memory_order_relaxed) == index &&
          window.threadGeneration.load(std::memory_order_relaxed) == generation) {
        freeWindowRecord(at);
      }
      at = next;
    }
  }
  refuseInbox(slot);
  {
    RobustLock lock(segment_->header.lock);
    slot.state.store(std::uint32_t(SlotState::free), std::memory_order_release);
  }
  pthread_mutex_unlock(&slot.life);
}

bool Session::isLive(std::uint32_t index, std::uint32_t generation) {
  return ownerHolds(index, generation, false);
}

bool Session::mayStillAnswer(std::uint32_t index, std::uint32_t generation) {
  return ownerHolds(index, generation, true);
}

bool Session::ownerHolds(std::uint32_t index, std::uint32_t generation, bool closedCounts) {
  if (index >= threadSlotCount) return false;
  auto& slot = segment_->slots[index];
  const auto state = slot.state.load(std::memory_order_acquire);
  const bool held = state == std::uint32_t(SlotState::live) ||
                    (closedCounts && state == std::uint32_t(SlotState::closed));
  if (!held || slot.generation.load(std::memory_order_relaxed) != generation) return false;
  const auto liveness = probe(slot);
  if (liveness == Liveness::dead) reap(index);
  return liveness == Liveness::alive;
}

std::uint32_t Session::addWindow(const std::string& className, bool topLevel, std::uint32_t slot) {
  auto& header = segment_->header;
  RobustLock lock(header.lock);
  std::uint16_t index = noWindow;
  if (header.freedCount > 0 && header.freedCount <= windowIndexCount) {
    index = header.freed[header.firstFreed % windowIndexCount];
    header.firstFreed = (header.firstFreed + 1) % windowIndexCount;
    --header.freedCount;
  } else if (header.freshTaken + 1 < 0xFFFF) {
    index = static_cast<std::uint16_t>(++header.freshTaken);
  }
  if (index == noWindow || index == 0xFFFF) return 0;
  auto& window = segment_->windows[index];
  window.reuseCounter = static_cast<std::uint16_t>(window.reuseCounter + 1);
  if (window.reuseCounter == 0 || window.reuseCounter == 0xFFFF) window.reuseCounter = 1;
  const std::uint32_t value = (std::uint32_t{window.reuseCounter} << 16) | index;
  window.threadSlot.store(slot, std::memory_order_relaxed);
  window.threadGeneration.store(
      slot < threadSlotCount ? segment_->slots[slot].generation.load(std::memory_order_relaxed) : 0,
      std::memory_order_relaxed);
  window.pid.store(std::int32_t(pid_), std::memory_order_relaxed);
  window.topLevel.store(topLevel ? 1 : 0, std::memory_order_relaxed);
  window.nameLength =
      static_cast<std::uint16_t>(std::min<std::size_t>(className.size(), classNameLimit));
  std::memcpy(window.className, className.data(), window.nameLength);
  window.className[window.nameLength] = '\0';
  window.older = header.newest;
  window.newer = noWindow;
  (header.newest == noWindow ? header.oldest : segment_->windows[header.newest].newer) = index;
  header.newest = index;
  window.handle.store(value, std::memory_order_release);
  return value;
}

void Session::freeWindowRecord(std::uint16_t index) {
  auto& header = segment_->header;
  auto& window = segment_->windows[index];
  window.handle.store(0, std::memory_order_release);
  (window.older == noWindow ? header.oldest : segment_->windows[window.older].newer) = window.newer;
  (window.newer == noWindow ? header.newest : segment_->windows[window.newer].older) = window.older;
  window.older = window.newer = noWindow;
  if (header.freedCount < windowIndexCount) {
    header.freed[(header.firstFreed + header.freedCount++) % windowIndexCount] = index;
  }
}

void Session::removeWindow(std::uint32_t handle) {
  const auto index = static_cast<std::uint16_t>(handle & 0xFFFF);
  if (index == noWindow || index == 0xFFFF) return;
  RobustLock lock(segment_->header.lock);
  if (segment_->windows[index].handle.load(std::memory_order_relaxed) == handle) {
    freeWindowRecord(index);
  }
}

RemoteWindow Session::find(std::uint32_t requested) {
  const auto index = requested & 0xFFFF;
  if (index == noWindow || index == 0xFFFF) return {};
  auto& window = segment_->windows[index];
  const auto live = window.handle.load(std::memory_order_acquire);
  if (live == 0 || !names(requested, live)) return {};
  const RemoteWindow found{live, window.threadSlot.load(std::memory_order_relaxed),
                           window.threadGeneration.load(std::memory_order_relaxed),
                           window.pid.load(std::memory_order_relaxed)};
  if (window.handle.load(std::memory_order_acquire) != live) return {};
  // This process's windows are its own table's to answer for.
  if (found.pid == std::int32_t(pid_) || found.slot == unreachable) return {};
  const bool framed = found.slot < threadSlotCount;
  if (!framed ||
      segment_->slots[found.slot].generation.load(std::memory_order_relaxed) != found.generation ||
      segment_->slots[found.slot].pid.load(std::memory_order_relaxed) != found.pid) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "window 0x%x names an owner that is not there (thread slot %u, process %d); "
                  "it is no window",
                  live, found.slot, found.pid);
    report(text);
    RobustLock lock(segment_->header.lock);
    if (window.handle.load(std::memory_order_relaxed) == live)
      freeWindowRecord(std::uint16_t(index));
    return {};
  }
  if (!isLive(found.slot, found.generation)) return {};
  return found;
}

std::vector<std::uint32_t> Session::topLevelWindows() {
  std::vector<RemoteWindow> candidates;
  {
    RobustLock lock(segment_->header.lock);
    for (auto at = segment_->header.newest; at != noWindow; at = segment_->windows[at].older) {
      const auto& window = segment_->windows[at];
      if (!window.topLevel.load(std::memory_order_relaxed)) continue;
      candidates.push_back({window.handle.load(std::memory_order_relaxed),
                            window.threadSlot.load(std::memory_order_relaxed),
                            window.threadGeneration.load(std::memory_order_relaxed),
                            window.pid.load(std::memory_order_relaxed)});
    }
  }
  std::vector<std::uint32_t> windows;
  windows.reserve(candidates.size());
  for (const auto& candidate : candidates) {
    if (candidate.pid == std::int32_t(pid_) || isLive(candidate.slot, candidate.generation)) {
      windows.push_back(candidate.handle);
    }
  }
  return windows;
}

std::optional<std::string> Session::className(std::uint32_t requested) {
  if (!find(requested)) return std::nullopt;
  RobustLock lock(segment_->header.lock);
  const auto& window = segment_->windows[requested & 0xFFFF];
  if (!names(requested, window.handle.load(std::memory_order_relaxed))) return std::nullopt;
  return std::string(window.className, std::min<std::size_t>(window.nameLength, classNameLimit));
}

Written Session::write(std::uint32_t index, std::uint32_t generation, const InboxRecord& record,
                       const void* bytes) {
  auto& slot = segment_->slots[index];
  {
    InboxLock inbox(slot);
    if (slot.state.load(std::memory_order_acquire) != std::uint32_t(SlotState::live) ||
        slot.generation.load(std::memory_order_relaxed) != generation) {
      return Written::closed;
    }
    // The writers' own copy of a head spares them reading the line the reader writes: the head is
    // read afresh only when the head last seen leaves too little room.
    // Records start at whole lines whatever a length claims, so that a record never straddles
    // two lines nor the end of the ring.
    const auto carried = record.copySize > 0 ? carriedBytes(bytes, record.copySize) : 0;
    const auto length = record.copySize > 0 ? recordLength(carried) : record.length;
    const auto tail = slot.tail.load(std::memory_order_relaxed) & ~(recordAlign - 1);
    const auto advance = (length + recordAlign - 1) & ~(recordAlign - 1);
    const auto fits = [&] {
      const auto used = tail - slot.headSeen;
      return used <= inboxBytes && inboxBytes - used >= advance;
    };
    if (!fits()) {
      slot.headSeen = slot.readHead.load(std::memory_order_acquire);
      if (!fits()) return Written::full;
    }
    // The place is taken first: a writer that dies from here on leaves it to the next one, sealed
    // (and taken) or given back, never written over while read.
    slot.lastPlace = tail;
    slot.tail.store(tail + advance, std::memory_order_release);
    // The words go from the caller's record to the ring, and the length over the first one's
    // low half there: a copy of the record changed on the stack and read back as a whole would
    // wait for its own stores.
    const auto seal = sealFor(tail, generation);
    std::uint64_t word[checkedWords];
    std::memcpy(word, &record, sizeof word);
    word[0] = (word[0] & ~std::uint64_t{0xFFFFFFFF}) | length;
    const auto check = recordCheck(word, seal);
    auto* const place = slot.ring + (tail & ringMask);
    std::memcpy(place, &record, offsetof(InboxRecord, check));
    std::memcpy(place + offsetof(InboxRecord, length), &length, sizeof length);
    std::memcpy(place + offsetof(InboxRecord, check), &check, sizeof check);
    if (carried > 0) copyIn(slot, tail + static_cast<std::uint32_t>(sizeof record), bytes, carried);
    // A locked instruction, on the line the reader waits on, which also orders the look whether
    // the reader sleeps after it.
    sealAt(slot, tail).exchange(seal, std::memory_order_seq_cst);
  }
  wakeIfAsleep(slot.door.wake);
  return Written::yes;
}

bool Session::takeAt(ThreadSlot& slot, std::uint32_t head, std::uint32_t available,
                     InboxRecord& record, std::vector<unsigned char>& bytes) {
  if (!sealedAt(slot, head)) return false;
  std::memcpy(&record, slot.ring + (head & ringMask), sizeof record);
  if (!frames(record, available)) return false;
  bytes.resize(record.copySize);
  const auto carried = carriedBytes(record);
  if (carried > 0) {
    copyOut(slot, head + static_cast<std::uint32_t>(sizeof record), bytes.data(), carried);
  }
  std::fill(bytes.begin() + carried, bytes.end(), 0);
  skipTo(slot, head + record.length);
  return true;
}

// Under the writers' lock. A tail that names no line is set back to the end of the last place
// taken, whose record, if sealed, says how far it goes in its first word (were it not sealed, the
// place was never written); only a head that makes no sense with
// that empties the inbox, to where the writers write next, or, were that no line either, to where
// the reader stands.
void Session::restoreBounds(ThreadSlot& slot) {
  const auto head = slot.readHead.load(std::memory_order_relaxed);
  const auto sensible = [head](std::uint32_t tail) {
    return head % recordAlign == 0 && tail % recordAlign == 0 && tail - head <= inboxBytes;
  };
  auto next = slot.lastPlace;
  if (next % recordAlign == 0 &&
      sealAt(slot, next).load(std::memory_order_acquire) ==
          sealFor(next, slot.generation.load(std::memory_order_relaxed))) {
    std::uint32_t length = 0;
    copyOut(slot, next, &length, sizeof length);
    if (length <= longestRecord) next += (length + recordAlign - 1) & ~(recordAlign - 1);
  }
  if (sensible(next)) {
    report("an inbox's tail that made no sense was set back to where its writers write");
    slot.tail.store(next, std::memory_order_release);
    return;
  }
  report("an inbox whose bounds make no sense was emptied");
  if (next % recordAlign != 0) next = head & ~(recordAlign - 1);
  slot.lastPlace = slot.headSeen = next;
  slot.tail.store(next, std::memory_order_release);
  skipTo(slot, next);
}

void Session::skipTo(ThreadSlot& slot, std::uint32_t position) {
  slot.readHead.store(position, std::memory_order_release);
}

bool Session::take(ThreadSlot& slot, InboxRecord& record, std::vector<unsigned char>& bytes) {
  const auto head = slot.readHead.load(std::memory_order_relaxed);
  // A sealed record where the reader stands is whole: the tail need not be read.
  if (takeAt(slot, head, longestRecord, record, bytes)) return true;
  // Nothing sealed there is nothing yet, unless a sealed record did not check or the reader,
  // on its way to sleep, found the writers' tail elsewhere.
  if (!sealedAt(slot, head) && slot.walkWanted.load(std::memory_order_relaxed) == 0) return false;
  slot.walkWanted.store(0, std::memory_order_relaxed);
  return walkToTail(slot, record, bytes);
}

bool Session::walkToTail(ThreadSlot& slot, InboxRecord& record, std::vector<unsigned char>& bytes) {
  InboxLock inbox(slot);
  auto head = slot.readHead.load(std::memory_order_relaxed);
  const auto tail = slot.tail.load(std::memory_order_relaxed);
  // Bounds that name no line would have the walk below never meet the tail.
  if (tail - head > inboxBytes || head % recordAlign != 0 || tail % recordAlign != 0) {
    restoreBounds(slot);
    return false;
  }
  // What stands where the reader stood may have been sealed since it looked: no skip, then.
  for (const auto start = head; head != tail; head += recordAlign) {
    if (takeAt(slot, head, tail - head, record, bytes)) {
      if (head != start) {
        report("bytes that make no message record reached this thread; they are skipped");
      }
      return true;
    }
  }
  if (head != slot.readHead.load(std::memory_order_relaxed)) {
    report("bytes that make no message record reached this thread; they are skipped");
  }
  skipTo(slot, tail);
  return false;
}

void Session::answer(const InboxRecord& send, std::int64_t result) {
  if (send.senderSlot >= threadSlotCount || send.answerCell >= answerCellCount) return;
  auto& slot = segment_->slots[send.senderSlot];
  // While two threads talk, the cell's answer before this one was this thread's own.
  thread_local struct {
    const AnswerCell* cell;
    std::int64_t result;
  } lastAnswer{};
  auto& cell = slot.answerCell(send.answerCell);
  const auto resultBefore = lastAnswer.cell == &cell ? lastAnswer.result : 0;
  if (claimAnswer(cell, send.token, result, resultBefore)) {
    lastAnswer = {&cell, result};
    wakeIfAsleep(slot.door.wake);
  }
}

}  // namespace platform::posix::session
