// Every window of the process, indexed by the low 16 bits of its handle.
//
// A handle is (reuse counter << 16) | index. A handle whose upper 16 bits are 0 or 0xFFFF is
// taken as "whichever window holds this index", as Windows does; that is what makes a window
// number that travelled in 16 bits of a message parameter usable again.
//
// What a message needs of a window (its handle, owner and procedure) is read without the lock,
// so that sending and posting take none; the rest is under the lock. The live windows form a
// list in the order they were made, which broadcasts and a thread's end walk, so that their cost
// follows the windows that exist, not those that ever did.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace platform::posix {

class ThreadQueue;
namespace session {
class Session;
}

struct WindowSpec {
  std::string className;
  WindowProcedure procedure = nullptr;
  int windowExtraBytes = 0;
  WindowKind kind = WindowKind::messageOnly;
  ThreadQueue* owner = nullptr;
  ProcessId process = 0;  // the process that made the window, which owns it
};

// The calling process, as windowProcess names it.
ProcessId thisProcess();

// A window as a message sees it: the handle in full, its procedure and its owner's queue; all
// null for no window. (Returned in registers, where an optional would go through memory.)
struct WindowTarget {
  WindowHandle handle = nullptr;
  WindowProcedure procedure = nullptr;
  ThreadQueue* owner = nullptr;

  explicit operator bool() const { return handle != nullptr; }
};

std::uint32_t handleValue(WindowHandle window);
WindowHandle handleFromValue(std::uint32_t value);

class WindowTable {
 public:
  // The process's own table spans the session of processes: its indexes are the session's, and
  // what it does not hold it looks for among the windows of other processes.
  constexpr explicit WindowTable(bool spansSession = false) : spansSession_(spansSession) {}

  // Null when all 65534 usable indexes are taken.
  WindowHandle add(WindowSpec spec);
  // Frees the handle; returns the class name of the window that held it.
  std::optional<std::string> remove(WindowHandle window);
  // Frees every window of a thread that is ending; returns their class names.
  std::vector<std::string> removeWindowsOf(const ThreadQueue* owner);

  bool exists(WindowHandle window) const;
  // The window if the caller's queue owns it. A window owned by the calling thread can change
  // only by that thread's own doing, so the answer cannot go stale while the caller uses it, and
  // an owner that is the caller's cannot belong to another window than the handle read.
  WindowTarget ownedBy(WindowHandle window, const ThreadQueue* caller) const {
    const auto [slot, live] = named(window);
    if (!slot || slot->owner.load(std::memory_order_relaxed) != caller) return {};
    return WindowTarget{handleFromValue(live), slot->procedure.load(std::memory_order_relaxed),
                        slot->owner.load(std::memory_order_relaxed)};
  }
  // The window as it was at some moment during the call; it may be gone by the time the caller
  // uses the answer, and the owner's queue then finds no such window of its own.
  WindowTarget find(WindowHandle window) const {
    const auto [slot, live] = named(window);
    if (!slot) return {};
    const WindowTarget target{handleFromValue(live),
                              slot->procedure.load(std::memory_order_acquire),
                              slot->owner.load(std::memory_order_acquire)};
    // Owner and procedure are stored before the handle and cleared after it: seeing the same
    // handle again means both belong to it.
    if (slot->handle.load(std::memory_order_relaxed) != live) return {};
    return target;
  }
  // Newest first, as Windows broadcasts from the top of its window order; in every process of
  // the session for the process's table.
  std::vector<WindowHandle> topLevelWindows() const;

  bool markDestroying(WindowHandle window);
  std::intptr_t setWord(WindowHandle window, int byteOffset, std::intptr_t value);
  std::intptr_t word(WindowHandle window, int byteOffset) const;
  std::optional<std::string> className(WindowHandle window) const;
  // 0 for a window that does not exist.
  ProcessId process(WindowHandle window) const;

 private:
  static constexpr std::uint32_t slotCount = 0x10000;
  static constexpr std::uint32_t broadcastIndex = 0xFFFF;
  static constexpr std::uint16_t noIndex = 0;  // the null handle's index, never a window's

  using Word = std::uintptr_t;
  struct Details {
    std::string className;
    WindowKind kind = WindowKind::messageOnly;
    bool destroying = false;
    ProcessId process = 0;
    // The window's extra bytes, read without the lock: they lie in a block of words that stays
    // where it is while the slot is reused (see prepareExtraBytes), and a reader trusts what it
    // read only when the handle it started from is still there afterwards. (Here, not in the
    // slot: the table is built at compile time, where each member of 65536 slots costs steps.)
    std::atomic<std::atomic<Word>*> extraBlock{nullptr};
  };
  struct Slot {
    std::atomic<std::uint32_t> handle{0};  // 0 while free
    std::atomic<ThreadQueue*> owner{nullptr};
    std::atomic<WindowProcedure> procedure{nullptr};
    std::uint16_t reuseCounter = 0;
    // The list of live windows, oldest to newest; under mutex_.
    std::uint16_t older = noIndex;
    std::uint16_t newer = noIndex;
    // Made for the slot's first window and kept for every later one, so that a reader of a
    // live window may follow it without the lock; its fields but extraBlock are under mutex_.
    std::unique_ptr<Details> details;
  };
  // An extra-byte block: its capacity in words, the bytes the window has, then the words.
  static constexpr std::size_t blockCapacity = 0;
  static constexpr std::size_t blockBytes = 1;
  static constexpr std::size_t blockWords = 2;

  static bool names(std::uint32_t requested, std::uint32_t live) {
    const auto upper = requested >> 16;
    return requested == live ||
           ((upper == 0 || upper == 0xFFFF) && (requested & 0xFFFF) == (live & 0xFFFF));
  }

  // The slot that a handle names and the full handle it held when looked at, if it was live.
  struct Named {
    const Slot* slot;
    std::uint32_t live;
  };
  Named named(WindowHandle window) const {
    const auto value = handleValue(window);
    const auto index = value & 0xFFFF;
    if (index == 0 || index == broadcastIndex) return {nullptr, 0};
    const Slot& slot = slots_[index];
    const auto live = slot.handle.load(std::memory_order_acquire);
    if (live == 0 || !names(value, live)) return {nullptr, 0};
    return {&slot, live};
  }
  // The slot a handle names while it is live; callers hold mutex_.
  const Slot* liveSlot(WindowHandle window) const { return named(window).slot; }
  Slot* liveSlot(WindowHandle window);
  void prepareExtraBytes(Details& details, std::uint32_t bytes);
  std::uint16_t takeIndex();
  void freeSlot(std::uint16_t index);
  // The session this table spans, if the process takes part in one.
  session::Session* session() const;

  const bool spansSession_ = false;
  mutable std::mutex mutex_;
  std::array<Slot, slotCount> slots_;
  // Indexes handed out fresh so far, from 1 on: index 0 is the null handle, 0xFFFF broadcast.
  // (Every member starts as zero, which keeps the process's table out of the executable.)
  std::uint32_t freshTaken_ = 0;
  // The freed indexes in the order they were freed, as a ring.
  std::array<std::uint16_t, slotCount> freed_{};
  std::uint32_t firstFreed_ = 0;
  std::uint32_t freedCount_ = 0;
  std::uint16_t oldest_ = noIndex;
  std::uint16_t newest_ = noIndex;
  // Every extra-byte block the slots have had, under mutex_. One that a slot outgrew stays, as a
  // reader may still be looking at it; a slot's block only grows, so they are few.
  std::vector<std::unique_ptr<std::atomic<Word>[]>> extraBlocks_;
};

// The process's table, made before any code runs and never destroyed: threads ending during
// process exit still remove their windows, and reaching it costs no check of whether it exists.
union ProcessWindowTable {
  constexpr ProcessWindowTable() : table(true) {}
  ~ProcessWindowTable() {}
  WindowTable table;
};
extern ProcessWindowTable processWindowTable;

inline WindowTable& windowTable() { return processWindowTable.table; }

inline std::uint32_t handleValue(WindowHandle window) {
  const auto raw = reinterpret_cast<std::uintptr_t>(window);
  // Handles are 32-bit values on every Windows; anything wider names no window.
  return raw > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(raw);
}

inline WindowHandle handleFromValue(std::uint32_t value) {
  return reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(value));
}

}  // namespace platform::posix
