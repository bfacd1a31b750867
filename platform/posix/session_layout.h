// A session of processes: how the stand-in's messaging spans every process of one user's
// session, as Windows messaging spans a desktop.
//
// Mechanism. One file of shared memory per session, mapped by every process that uses
// messaging, holds the window records and, for every thread that takes part, a slot with its
// inbox, its answer cells and the word it sleeps on. A message to a window of another process is
// written into the owner thread's inbox and the owner is woken through a futex on that shared
// word; the answer to a send is written into the sender's answer cell and wakes the sender the
// same way. Measured on these machines (bench/cross_process_bench.cpp), two processes ping-pong
// through shared memory in 40 to 130 ns with spin-then-futex when their cores are close, about
// 400 ns when they are far, and in 30 to 45 us through a Unix-domain socket pair: a socket would
// make every cross-process send several hundred times slower than the floor, so the session uses
// shared memory and futexes only, and no socket at all.
//
// The session directory. ZELT_SESSION names the session ("default" when unset; letters, digits,
// '.', '_' and '-', at most 64). It lives in $XDG_RUNTIME_DIR/zelt/<name>/, or, without a usable
// runtime directory, in <temp>/zelt-<uid>/<name>/ ($TMPDIR, else /tmp). Every directory we make is
// owner-only (0700), the file 0600; a directory or file that another user owns, that is group- or
// world-writable, or that is a symbolic link is refused: the process then keeps its messaging to
// itself and says so once on the diagnostic channel. Another user's processes therefore cannot
// open the session, see its windows or send to them.
//
// Layout. A header (magic, version, size, a robust process-shared lock over window records and
// slot allocation, the free window indexes, the list of live windows oldest to newest), then
// `threadSlotCount` thread slots, then one window record per 16-bit window index. Window indexes
// are handed out for the whole session, so a handle names one window in every process; the
// reuse counter in the upper 16 bits is the record's. A window record carries its class name, its
// kind, and its owner: thread slot with that slot's generation, and process id.
//
// Inbox. A ring of bytes per thread slot, in records of whole cache lines. A writer takes the
// slot's robust lock, takes the record's place (the writers' own tail, and the place's start),
// writes the whole record there, then seals it: a last word that names its place in the ring and
// the slot's generation, stored with a locked exchange. The reader, the owner thread alone, spins
// on the line where the next record will start and nothing else, so that the line that tells it a
// record came is the record: a send moves one line to the receiver, as the shared-memory floor
// does, and no tail that both sides touch. A record where the reader stands that is not sealed is
// not there yet. The writers' tail is for faults: the reader reads it only on its way to sleep, and
// walks to it only under the writers' lock, where no live writer is halfway. A writer killed in the
// middle of a record leaves a place taken and not sealed; the next one to take the lock is told
// the owner died and gives the place back, so the reader, which stops at the first place not
// sealed, goes on with the record written there next. The reader copies a record out before it
// acts on it and checks its seal, framing and check word (a sum of the record's words keyed by its
// seal: it guards against garbage, not against an adversary, who could write the session's memory
// at will anyway). Bytes that do not make a record (a lying length, an unknown kind, garbage) give
// a diagnostic line and are skipped, a line at a time, up to the next record that checks or the
// writers' tail. A tail that names no line is set back to the end of the last place taken; only a
// head that makes no sense with that empties the inbox. Only WM_COPYDATA carries bytes (its
// record's, at most `copyDataLimit`); every other message carries its two numbers. Of the bytes,
// only the lines up to the last one that is not all zeros travel, and the reader puts the zeros
// after them back: the protocol's 512-byte blocks mostly hold a short text, and every line a record
// takes is one more that crosses between the cores, twice per send. The writers keep a copy of a
// head the reader had passed, so that they read the reader's line, where its head is, only when
// the ring looks full.
//
// Sends. A sender names the answer cell of its nesting depth and numbers each send with the
// cell's next token; a cell's tokens only grow. The receiver claims the token and writes the
// result in one 16-byte atomic, which is also what tells the sender its answer came. A cell whose
// last token was answered awaits the next one as it stands, so the sender writes nothing to the
// line the answerer took on the way of a send; a send given up, and a slot's new thread, arm a
// later token. An answer whose token is not awaited claims nothing, so a late answer to a sender
// that gave up cannot be mistaken for another. While it waits the sender handles what is
// sent to its own windows, from this process and from others, so sends nest across processes as
// across threads.
//
// Failure rules. Every thread slot holds a robust mutex locked by its thread for as long as the
// slot is the thread's; when the thread or its process dies, the kernel marks it. A waiting
// sender looks at its receiver's mark every `liveCheckInterval`, so a send to a process that was
// killed returns 0 within that time; broadcasts, class look-ups and sends find the mark before
// they use a window. The mark is read from the lock's word, which names a live owner until the
// kernel marks it; only a word that names none is tried with the lock itself. The first process
// that finds a mark reaps the slot: its windows vanish, the sends queued to it are answered 0, the
// slot is free again. A record whose owner slot changed generation (a stale handle, a reused
// process id) is no window. The last process to leave a session, at its exit, removes the file and
// the directory; a session whose processes are all gone is made anew by the next process that opens
// it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "waker.h"

namespace platform::posix::session {

inline constexpr std::uint64_t segmentMagic = 0x5A454C5453455331ull;  // "ZELTSES1"
inline constexpr std::uint32_t segmentVersion = 6;
inline constexpr std::uint32_t threadSlotCount = 1024;
inline constexpr std::uint32_t windowIndexCount = 0x10000;
inline constexpr std::uint32_t inboxBytes = 1u << 16;  // a power of two
inline constexpr std::uint32_t copyDataLimit = 16 * 1024;
inline constexpr std::uint32_t recordAlign = 64;      // a cache line
inline constexpr std::uint32_t answerCellCount = 64;  // deepest nesting of cross-process sends
inline constexpr std::uint32_t classNameLimit = 256;
inline constexpr std::uint16_t noWindow = 0;

// The sender says which token it awaits; the one answerer that claims that token writes the
// claim and the result together, in one 16-byte atomic, so that the claim is also the word that
// tells the sender its answer came. A late answer to a send given up claims nothing.
struct alignas(16) AnswerCell {
  std::atomic<std::uint64_t> awaited{0};
  std::atomic<std::int64_t> result{0};
};
inline constexpr std::uint64_t claimedToken = std::uint64_t{1} << 63;

// Whether the cell holds the answer to the token's send, its result beside it.
inline bool answeredIn(const AnswerCell& cell, std::uint64_t token) {
  return cell.awaited.load(std::memory_order_acquire) == (token | claimedToken);
}

// A cell's tokens follow one another, for as long as the session's memory lasts. A cell whose
// last token was answered awaits the next without being written: the sender's line is then
// written by the answerer alone, and nothing the sender stores on the way of a send has to take
// that line back from the answerer's core first (the record could not be seen before such a
// store). Only a send given up, and a slot's new thread, arm the cell with a later token
// explicitly, so that a late answer never finds its token awaited.
inline std::uint64_t nextToken(std::uint64_t token) {
  const auto next = ((token & ~claimedToken) + 1) & ~claimedToken;
  return next == 0 ? 1 : next;
}
inline void awaitAnswer(AnswerCell& cell, std::uint64_t token) {
  cell.result.store(0, std::memory_order_relaxed);
  cell.awaited.store(token, std::memory_order_release);
}
// The token the cell's next send carries, which the cell already awaits.
inline std::uint64_t armedToken(AnswerCell& cell) {
  const auto awaited = cell.awaited.load(std::memory_order_relaxed);
  if ((awaited & claimedToken) != 0) return nextToken(awaited);
  if (awaited != 0) return awaited;
  awaitAnswer(cell, 1);
  return 1;
}
// Whether the cell, as it stands, awaits the token.
inline bool awaits(std::uint64_t awaited, std::uint64_t token) {
  return awaited == token || ((awaited & claimedToken) != 0 && nextToken(awaited) == token);
}
// The first token that no send of the cell can have used yet: for a slot's new thread, whose
// predecessor may have been killed with a send in flight.
inline std::uint64_t unusedToken(const AnswerCell& cell) {
  const auto awaited = cell.awaited.load(std::memory_order_relaxed);
  return nextToken((awaited & claimedToken) != 0 ? nextToken(awaited) : awaited);
}

// Claims the token in the cell and writes the result with it, if the cell awaits that token. The
// first try guesses what the cell holds (the answer to the token before, with the result given)
// rather than reading it: the answerer's first touch of the sender's line then takes it for
// writing at once, and a second try, if the guess was wrong, finds the line at hand. A locked
// instruction, and so also a full fence: what follows it, the look whether the sender sleeps,
// cannot pass it.
inline bool claimAnswer(AnswerCell& cell, std::uint64_t token, std::int64_t result,
                        std::int64_t resultBefore) {
  std::uint64_t awaited = token - 1 == 0 ? token : (token - 1) | claimedToken;
  auto held = static_cast<std::uint64_t>(resultBefore);
  do {
    bool claimed;
    asm volatile("lock cmpxchg16b %1"
                 : "=@ccz"(claimed), "+m"(cell), "+a"(awaited), "+d"(held)
                 : "b"(token | claimedToken), "c"(static_cast<std::uint64_t>(result))
                 : "memory");
    if (claimed) return true;
  } while (awaits(awaited, token));
  return false;
}

enum class SlotState : std::uint32_t { free = 0, live = 1, closed = 2 };

// What a writer reads to learn whether the slot's thread sleeps, and what answers to its outermost
// send write, in one cache line: the owner, spinning for its answer, reads one line, and a writer
// that finds the owner awake has read a line that stayed where it was. Nothing of the inbox is in
// it: a tail here, which every writer wrote and the reader read, was a second line on the way of
// every send.
struct alignas(64) Door {
  WakeWord wake;
  AnswerCell firstAnswer;
};
static_assert(sizeof(Door) == 64);

struct ThreadSlot {
  pthread_mutex_t life;   // held by the slot's thread; robust
  pthread_mutex_t inbox;  // writers of the ring; robust
  std::atomic<std::uint32_t> state{0};
  std::atomic<std::uint32_t> generation{0};
  std::atomic<std::int32_t> pid{0};
  std::uint32_t initialized = 0;  // under the header's lock
  // Under the inbox lock: the end of the places taken (which the reader also reads on its way to
  // sleep), the start of the last one, and a head the reader had passed.
  std::atomic<std::uint32_t> tail{0};
  std::uint32_t lastPlace = 0;
  std::uint32_t headSeen = 0;
  // The owner's alone, away from what the slot's senders read and write: the reader spins on
  // nothing but the line where the next record will start.
  alignas(64) std::atomic<std::uint32_t> readGeneration{0};
  // Where the reader stands; the writers read it only when the ring looks full.
  std::atomic<std::uint32_t> readHead{0};
  // Set by the reader on its way to sleep when the writers' tail is not where it stands: its
  // next take walks to that tail.
  std::atomic<std::uint32_t> walkWanted{0};
  // Held by the slot's thread after its life lock, so that the robust locks it takes later (the
  // inboxes it writes to) are linked in front of this one: taking and leaving one writes the
  // neighbour in the thread's list of robust locks, which would otherwise be the life lock, in the
  // line that every sender to this thread reads to learn whether it lives.
  pthread_mutex_t listAnchor;  // robust
  Door door;
  AnswerCell deeperAnswers[answerCellCount - 1];
  alignas(recordAlign) unsigned char ring[inboxBytes];

  // The cell for the answer to a send nested `depth` deep in the thread's own sends.
  AnswerCell& answerCell(std::uint32_t depth) {
    return depth == 0 ? door.firstAnswer : deeperAnswers[depth - 1];
  }
};

enum class RecordKind : std::uint32_t { post = 0x504F5354, send = 0x53454E44 };

// One message in an inbox, one cache line, followed for WM_COPYDATA by the first of its
// `copySize` bytes, all that are not zeros at its end; `length` is the whole record rounded up to
// `recordAlign` bytes, and every record starts at a multiple of it. The seal, written last, says
// the record before it is whole: a reader that spins where the next record will be finds the record
// in the very line that tells it one came.
struct InboxRecord {
  std::uint32_t length;
  RecordKind kind;
  std::uint32_t window;
  std::uint32_t id;
  std::uint64_t wParam;
  std::int64_t lParam;
  std::uint64_t copyData;  // dwData of WM_COPYDATA
  std::uint32_t copySize;
  std::uint16_t senderSlot;
  std::uint8_t answerCell;
  std::uint8_t hasCopyData;
  std::uint64_t token;
  std::uint32_t check;  // of every field above: a reader finds the next record after garbage
  std::uint32_t seal;
};
static_assert(sizeof(InboxRecord) == recordAlign && inboxBytes % recordAlign == 0);
static_assert(threadSlotCount <= 0xFFFF && answerCellCount <= 0xFF);

// The words a record's check covers: every field before the check.
inline constexpr std::size_t checkedWords = offsetof(InboxRecord, check) / sizeof(std::uint64_t);
static_assert(checkedWords == 7 && offsetof(InboxRecord, length) == 0);

// Guards against garbage, not against an adversary: a sum of the record's words, each weighted by
// an odd number of its own and keyed by the record's seal, so that a record is bound to its
// place; the products do not wait on one another, as a chain of rounds would.
inline std::uint32_t recordCheck(const std::uint64_t (&word)[checkedWords], std::uint32_t seal) {
  const auto sum = std::uint64_t{seal} * 0x94D049BB133111EBull + word[0] * 0x9E3779B97F4A7C15ull +
                   word[1] * 0xC2B2AE3D27D4EB4Full + word[2] * 0x165667B19E3779F9ull +
                   word[3] * 0xD6E8FEB86659FD93ull + word[4] * 0xFF51AFD7ED558CCDull +
                   word[5] * 0xC4CEB9FE1A85EC53ull + word[6] * 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint32_t>(sum >> 32);
}
inline std::uint32_t recordCheck(const InboxRecord& record) {
  std::uint64_t word[checkedWords];
  std::memcpy(word, &record, sizeof word);
  return recordCheck(word, record.seal);
}
static_assert(offsetof(InboxRecord, check) % sizeof(std::uint64_t) == 0);
inline constexpr std::uint32_t recordLength(std::uint32_t copySize) {
  return (static_cast<std::uint32_t>(sizeof(InboxRecord)) + copySize + recordAlign - 1) &
         ~(recordAlign - 1);
}
inline constexpr std::uint32_t longestRecord = recordLength(copyDataLimit);

// The seal of a whole record at a place of the ring (its running position, a multiple of
// `recordAlign`) in an inbox of a slot's generation: a record left from an earlier lap, or from
// the slot's earlier thread, carries another: every lap writes the first bytes of every line.
inline constexpr std::uint32_t sealFor(std::uint32_t position, std::uint32_t generation) {
  return ~(position ^ (generation * 0x9E3779B1u));
}

struct WindowRecord {
  std::atomic<std::uint32_t> handle{0};  // 0 while free
  std::atomic<std::uint32_t> threadSlot{0};
  std::atomic<std::uint32_t> threadGeneration{0};
  std::atomic<std::int32_t> pid{0};
  std::atomic<std::uint32_t> topLevel{0};
  std::uint16_t reuseCounter = 0;  // the rest under the header's lock
  std::uint16_t older = noWindow;
  std::uint16_t newer = noWindow;
  std::uint16_t nameLength = 0;
  char className[classNameLimit + 1] = {};
};

struct Header {
  std::uint64_t magic;
  std::uint32_t version;
  std::uint32_t ready;
  std::uint64_t size;
  pthread_mutex_t lock;  // robust
  std::uint32_t freshTaken;
  std::uint32_t firstFreed;
  std::uint32_t freedCount;
  std::uint16_t oldest;
  std::uint16_t newest;
  std::uint16_t freed[windowIndexCount];
};

// The seal word of the record that would start at the running position, which must be a
// multiple of `recordAlign`.
inline std::atomic_ref<std::uint32_t> sealAt(ThreadSlot& slot, std::uint32_t position) {
  auto* record = slot.ring + (position & (inboxBytes - 1));
  return std::atomic_ref<std::uint32_t>(
      *reinterpret_cast<std::uint32_t*>(record + offsetof(InboxRecord, seal)));
}
inline bool sealedAt(ThreadSlot& slot, std::uint32_t position) {
  return position % recordAlign == 0 &&
         sealAt(slot, position).load(std::memory_order_acquire) ==
             sealFor(position, slot.readGeneration.load(std::memory_order_relaxed));
}
// On the owner thread: whether its inbox has something to take, a whole record where it stands
// or, once the thread says it sleeps, a writers' tail elsewhere (a fault, or a writer halfway),
// which its next take walks to, and which is something until that take. A thread that spins reads
// nothing but the line where the next record starts and its own door: the writers' line stays with
// them.
inline bool somethingArrived(ThreadSlot& slot) {
  const auto head = slot.readHead.load(std::memory_order_relaxed);
  if (sealedAt(slot, head) || slot.walkWanted.load(std::memory_order_relaxed) != 0) return true;
  if (slot.door.wake.sleeping.load(std::memory_order_relaxed) == 0 ||
      slot.tail.load(std::memory_order_acquire) == head) {
    return false;
  }
  slot.walkWanted.store(1, std::memory_order_relaxed);
  return true;
}

struct Segment {
  Header header;
  ThreadSlot slots[threadSlotCount];
  WindowRecord windows[windowIndexCount];
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(InboxRecord) % 8 == 0);

}  // namespace platform::posix::session
