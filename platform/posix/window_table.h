// Every window of the process, indexed by the low 16 bits of its handle.
//
// A handle is (reuse counter << 16) | index. A handle whose upper 16 bits are 0 or 0xFFFF is
// taken as "whichever window holds this index", as Windows does; that is what makes a window
// number that travelled in 16 bits of a message parameter usable again.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace platform::posix {

class ThreadQueue;

struct WindowSpec {
  std::string className;
  WindowProcedure procedure = nullptr;
  int windowExtraBytes = 0;
  WindowKind kind = WindowKind::messageOnly;
  std::shared_ptr<ThreadQueue> owner;
};

// A window as a sender sees it: where to queue the message and the handle in full.
struct WindowTarget {
  WindowHandle handle = nullptr;
  WindowProcedure procedure = nullptr;
  std::shared_ptr<ThreadQueue> owner;
};

// A window as its owner thread sees it, enough to call the procedure directly.
struct OwnWindow {
  WindowHandle handle = nullptr;
  WindowProcedure procedure = nullptr;
};

class WindowTable {
 public:
  // Null when all 65534 usable indexes are taken.
  WindowHandle add(WindowSpec spec);
  // Frees the handle; returns the class name of the window that held it.
  std::optional<std::string> remove(WindowHandle window);
  // Frees every window of a thread that is ending; returns their class names.
  std::vector<std::string> removeWindowsOf(const ThreadQueue* owner);

  bool exists(WindowHandle window) const;
  // Without taking the table's lock: a window owned by the calling thread can change only by
  // that thread's own doing, so the answer cannot go stale while the caller uses it.
  std::optional<OwnWindow> ownedBy(WindowHandle window, const ThreadQueue* caller) const;
  std::optional<WindowTarget> find(WindowHandle window) const;
  // Newest first, as Windows broadcasts from the top of its window order.
  std::vector<WindowHandle> topLevelWindows() const;

  bool markDestroying(WindowHandle window);
  std::intptr_t setWord(WindowHandle window, int byteOffset, std::intptr_t value);
  std::intptr_t word(WindowHandle window, int byteOffset) const;
  std::optional<std::string> className(WindowHandle window) const;

 private:
  struct Details {
    std::string className;
    WindowKind kind = WindowKind::messageOnly;
    std::shared_ptr<ThreadQueue> owner;
    std::vector<unsigned char> extraBytes;
    bool destroying = false;
    std::uint64_t creation = 0;
  };
  struct Slot {
    std::atomic<std::uint32_t> handle{0};  // 0 while free
    std::atomic<const ThreadQueue*> owner{nullptr};
    std::atomic<WindowProcedure> procedure{nullptr};
    std::uint16_t reuseCounter = 0;
    std::unique_ptr<Details> details;  // under mutex_
  };
  static constexpr std::uint32_t slotCount = 0x10000;

  // The slot a handle names while it is live; callers hold mutex_.
  const Slot* liveSlot(WindowHandle window) const;
  Slot* liveSlot(WindowHandle window);
  std::uint16_t takeIndex();
  void freeSlot(Slot& slot, std::uint16_t index);

  mutable std::mutex mutex_;
  std::array<Slot, slotCount> slots_;
  std::uint32_t nextUnused_ = 1;  // index 0 is the null handle, 0xFFFF is broadcast
  std::deque<std::uint16_t> freed_;
  std::uint64_t created_ = 0;
};

WindowTable& windowTable();

std::uint32_t handleValue(WindowHandle window);
WindowHandle handleFromValue(std::uint32_t value);

}  // namespace platform::posix
