#include "window_table.h"

#include <unistd.h>

#include <algorithm>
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
  if (!slot.details) slot.details = std::make_unique<Details>();
  auto& details = *slot.details;
  details.className = std::move(spec.className);
  details.kind = spec.kind;
  details.destroying = false;
  details.process = spec.process;
  prepareExtraBytes(details, static_cast<std::uint32_t>(std::max(spec.windowExtraBytes, 0)));
  slot.older = newest_;
  slot.newer = noIndex;
  (newest_ == noIndex ? oldest_ : slots_[newest_].newer) = index;
  newest_ = index;
  slot.owner.store(spec.owner, std::memory_order_release);
  slot.procedure.store(spec.procedure, std::memory_order_release);
  slot.handle.store(value, std::memory_order_release);
  return handleFromValue(value);
}

// The slot's words are zeroed for the new window, or replaced by larger ones, while the slot's
// handle is still 0: a reader that began with the handle of the window before finds another
// handle when it looks again, and drops what it read.
void WindowTable::prepareExtraBytes(Details& details, std::uint32_t bytes) {
  const auto words = (bytes + sizeof(Word) - 1) / sizeof(Word);
  std::atomic_thread_fence(std::memory_order_release);
  auto* block = details.extraBlock.load(std::memory_order_relaxed);
  const auto capacity = block ? block[blockCapacity].load(std::memory_order_relaxed) : 0;
  if (!block || words > capacity) {
    const auto grown = std::max<std::size_t>(words, 2 * capacity);
    extraBlocks_.push_back(std::make_unique<std::atomic<Word>[]>(blockWords + grown));
    block = extraBlocks_.back().get();
    block[blockCapacity].store(grown, std::memory_order_relaxed);
  }
  const auto kept = block[blockCapacity].load(std::memory_order_relaxed);
  for (std::size_t index = 0; index < kept; ++index) {
    block[blockWords + index].store(0, std::memory_order_relaxed);
  }
  block[blockBytes].store(bytes, std::memory_order_relaxed);
  details.extraBlock.store(block, std::memory_order_relaxed);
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
  slot.details->className.clear();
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
  if (named(window).slot) return true;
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

namespace {

using Word = std::uintptr_t;
constexpr unsigned wordBits = 8 * sizeof(Word);

bool holdsWord(int byteOffset, Word extraBytes) {
  return byteOffset >= 0 && static_cast<std::size_t>(byteOffset) + sizeof(Word) <= extraBytes;
}

// A word at any byte offset, from the one or two aligned words it overlaps (the bytes lie in
// little-endian order, as on every target of the stand-in).
Word readAt(const std::atomic<Word>* words, std::size_t byteOffset) {
  const auto index = byteOffset / sizeof(Word);
  const auto shift = static_cast<unsigned>(byteOffset % sizeof(Word)) * 8;
  const auto low = words[index].load(std::memory_order_relaxed);
  if (shift == 0) return low;
  return low >> shift | words[index + 1].load(std::memory_order_relaxed) << (wordBits - shift);
}

// Writers hold the table's lock, so a word written across two is never torn by another writer.
void writeAt(std::atomic<Word>* words, std::size_t byteOffset, Word value) {
  const auto index = byteOffset / sizeof(Word);
  const auto shift = static_cast<unsigned>(byteOffset % sizeof(Word)) * 8;
  if (shift == 0) return words[index].store(value, std::memory_order_relaxed);
  const Word lowMask = ~Word{0} << shift;
  const auto low = words[index].load(std::memory_order_relaxed);
  words[index].store((low & ~lowMask) | value << shift, std::memory_order_relaxed);
  const auto high = words[index + 1].load(std::memory_order_relaxed);
  words[index + 1].store((high & lowMask) | value >> (wordBits - shift), std::memory_order_relaxed);
}

}  // namespace

std::intptr_t WindowTable::setWord(WindowHandle window, int byteOffset, std::intptr_t value) {
  std::lock_guard lock(mutex_);
  Slot* slot = liveSlot(window);
  if (!slot) return 0;
  auto* block = slot->details->extraBlock.load(std::memory_order_relaxed);
  if (!holdsWord(byteOffset, block[blockBytes].load(std::memory_order_relaxed))) return 0;
  auto* words = block + blockWords;
  const auto offset = static_cast<std::size_t>(byteOffset);
  const auto previous = static_cast<std::intptr_t>(readAt(words, offset));
  writeAt(words, offset, static_cast<Word>(value));
  return previous;
}

// Without the lock: what was read counts only if the window read from is still the one named.
std::intptr_t WindowTable::word(WindowHandle window, int byteOffset) const {
  const auto [slot, live] = named(window);
  if (!slot) return 0;
  const auto* block = slot->details->extraBlock.load(std::memory_order_relaxed);
  if (!holdsWord(byteOffset, block[blockBytes].load(std::memory_order_relaxed))) return 0;
  const auto value = readAt(block + blockWords, static_cast<std::size_t>(byteOffset));
  std::atomic_thread_fence(std::memory_order_acquire);
  if (slot->handle.load(std::memory_order_relaxed) != live) return 0;
  return static_cast<std::intptr_t>(value);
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
