#include "window_table.h"

#include <unistd.h>

#include <cstring>
#include <utility>

#include "session.h"
#include "thread_queue.h"

namespace platform::posix {

constinit ProcessWindowTable processWindowTable;

ProcessId thisProcess() { return static_cast<ProcessId>(getpid()); }

session::Session* WindowTable::session() const {
  return spansSession_ ? session::Session::process() : nullptr;
}

WindowHandle WindowTable::add(WindowSpec spec) {
  // The session hands out the index, so that the handle names this window in every process;
  // its lock is never taken inside this table's.
  std::uint32_t sessionValue = 0;
  if (auto* shared = session()) {
    const auto ownerSlot = spec.owner ? spec.owner->sessionSlot() : std::nullopt;
    sessionValue = shared->addWindow(spec.className, spec.kind == WindowKind::hiddenTopLevel,
                                     ownerSlot.value_or(session::unreachable));
    if (sessionValue == 0) return nullptr;
  }
  std::lock_guard lock(mutex_);
  const auto index = sessionValue ? static_cast<std::uint16_t>(sessionValue & 0xFFFF) : takeIndex();
  if (index == noIndex) return nullptr;
  Slot& slot = slots_[index];
  slot.reuseCounter = sessionValue ? static_cast<std::uint16_t>(sessionValue >> 16)
                                   : static_cast<std::uint16_t>(slot.reuseCounter + 1);
  if (slot.reuseCounter == 0 || slot.reuseCounter == 0xFFFF) slot.reuseCounter = 1;
  const std::uint32_t value = (std::uint32_t{slot.reuseCounter} << 16) | index;
  slot.details = std::make_unique<Details>(
      Details{std::move(spec.className), spec.kind,
              std::vector<unsigned char>(static_cast<std::size_t>(spec.windowExtraBytes)), false,
              spec.process});
  slot.older = newest_;
  slot.newer = noIndex;
  (newest_ == noIndex ? oldest_ : slots_[newest_].newer) = index;
  newest_ = index;
  slot.owner.store(spec.owner, std::memory_order_release);
  slot.procedure.store(spec.procedure, std::memory_order_release);
  slot.handle.store(value, std::memory_order_release);
  return handleFromValue(value);
}

std::uint16_t WindowTable::takeIndex() {
  // Freed indexes first, the longest-freed one of them, so that the slots in use stay few and a
  // stale handle is unlikely to meet a new window through its 16-bit form.
  if (freedCount_ > 0) {
    const auto index = freed_[firstFreed_];
    firstFreed_ = (firstFreed_ + 1) % slotCount;
    --freedCount_;
    return index;
  }
  if (freshTaken_ + 1 < broadcastIndex) return static_cast<std::uint16_t>(++freshTaken_);
  return noIndex;
}

void WindowTable::freeSlot(std::uint16_t index) {
  Slot& slot = slots_[index];
  const auto value = slot.handle.load(std::memory_order_relaxed);
  // Released in this order, a reader that sees a cleared field also sees the cleared handle.
  slot.handle.store(0, std::memory_order_release);
  slot.owner.store(nullptr, std::memory_order_release);
  slot.procedure.store(nullptr, std::memory_order_release);
  slot.details.reset();
  (slot.older == noIndex ? oldest_ : slots_[slot.older].newer) = slot.newer;
  (slot.newer == noIndex ? newest_ : slots_[slot.newer].older) = slot.older;
  slot.older = slot.newer = noIndex;
  if (auto* shared = session()) {
    shared->removeWindow(value);
  } else {
    freed_[(firstFreed_ + freedCount_++) % slotCount] = index;
  }
}

std::optional<std::string> WindowTable::remove(WindowHandle window) {
  std::lock_guard lock(mutex_);
  Slot* slot = liveSlot(window);
  if (!slot) return std::nullopt;
  auto className = std::move(slot->details->className);
  freeSlot(static_cast<std::uint16_t>(handleValue(window) & 0xFFFF));
  return className;
}

std::vector<std::string> WindowTable::removeWindowsOf(const ThreadQueue* owner) {
  std::vector<std::string> classNames;
  std::lock_guard lock(mutex_);
  for (auto index = oldest_; index != noIndex;) {
    Slot& slot = slots_[index];
    const auto next = slot.newer;
    if (slot.owner.load(std::memory_order_relaxed) == owner) {
      classNames.push_back(std::move(slot.details->className));
      freeSlot(index);
    }
    index = next;
  }
  return classNames;
}

WindowTable::Slot* WindowTable::liveSlot(WindowHandle window) {
  return const_cast<Slot*>(std::as_const(*this).liveSlot(window));
}

bool WindowTable::exists(WindowHandle window) const {
  {
    std::lock_guard lock(mutex_);
    if (liveSlot(window) != nullptr) return true;
  }
  auto* shared = session();
  return shared && static_cast<bool>(shared->find(handleValue(window)));
}

std::vector<WindowHandle> WindowTable::topLevelWindows() const {
  std::vector<WindowHandle> windows;
  if (auto* shared = session()) {
    for (const auto value : shared->topLevelWindows()) windows.push_back(handleFromValue(value));
    return windows;
  }
  std::lock_guard lock(mutex_);
  for (auto index = newest_; index != noIndex; index = slots_[index].older) {
    const Slot& slot = slots_[index];
    if (slot.details->kind == WindowKind::hiddenTopLevel) {
      windows.push_back(handleFromValue(slot.handle.load(std::memory_order_relaxed)));
    }
  }
  return windows;
}

bool WindowTable::markDestroying(WindowHandle window) {
  std::lock_guard lock(mutex_);
  Slot* slot = liveSlot(window);
  if (!slot || slot->details->destroying) return false;
  slot->details->destroying = true;
  return true;
}

std::intptr_t WindowTable::setWord(WindowHandle window, int byteOffset, std::intptr_t value) {
  std::lock_guard lock(mutex_);
  Slot* slot = liveSlot(window);
  if (!slot) return 0;
  auto& bytes = slot->details->extraBytes;
  if (byteOffset < 0 || static_cast<std::size_t>(byteOffset) + sizeof value > bytes.size()) {
    return 0;
  }
  std::intptr_t previous = 0;
  std::memcpy(&previous, bytes.data() + byteOffset, sizeof previous);
  std::memcpy(bytes.data() + byteOffset, &value, sizeof value);
  return previous;
}

std::intptr_t WindowTable::word(WindowHandle window, int byteOffset) const {
  std::lock_guard lock(mutex_);
  const Slot* slot = liveSlot(window);
  if (!slot) return 0;
  const auto& bytes = slot->details->extraBytes;
  if (byteOffset < 0 ||
      static_cast<std::size_t>(byteOffset) + sizeof(std::intptr_t) > bytes.size()) {
    return 0;
  }
  std::intptr_t value = 0;
  std::memcpy(&value, bytes.data() + byteOffset, sizeof value);
  return value;
}

std::optional<std::string> WindowTable::className(WindowHandle window) const {
  {
    std::lock_guard lock(mutex_);
    if (const Slot* slot = liveSlot(window)) return slot->details->className;
  }
  auto* shared = session();
  return shared ? shared->className(handleValue(window)) : std::nullopt;
}

ProcessId WindowTable::process(WindowHandle window) const {
  {
    std::lock_guard lock(mutex_);
    if (const Slot* slot = liveSlot(window)) return slot->details->process;
  }
  auto* shared = session();
  const auto remote = shared ? shared->find(handleValue(window)) : session::RemoteWindow{};
  return static_cast<ProcessId>(remote.pid);
}

}  // namespace platform::posix
