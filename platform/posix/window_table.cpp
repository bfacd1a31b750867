#include "window_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::posix {
namespace {

constexpr std::uint32_t broadcastIndex = 0xFFFF;

std::uint16_t indexOf(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

bool names(std::uint32_t requested, std::uint32_t live) {
  const auto upper = requested >> 16;
  return requested == live ||
         ((upper == 0 || upper == 0xFFFF) && indexOf(requested) == indexOf(live));
}

}  // namespace

std::uint32_t handleValue(WindowHandle window) {
  const auto raw = reinterpret_cast<std::uintptr_t>(window);
  // Handles are 32-bit values on every Windows; anything wider names no window.
  return raw > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(raw);
}

WindowHandle handleFromValue(std::uint32_t value) {
  return reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(value));
}

WindowHandle WindowTable::add(WindowSpec spec) {
  std::lock_guard lock(mutex_);
  const auto index = takeIndex();
  if (index == 0) return nullptr;
  Slot& slot = slots_[index];
  slot.reuseCounter = static_cast<std::uint16_t>(slot.reuseCounter + 1);
  if (slot.reuseCounter == 0 || slot.reuseCounter == 0xFFFF) slot.reuseCounter = 1;
  const std::uint32_t value = (std::uint32_t{slot.reuseCounter} << 16) | index;
  slot.details = std::make_unique<Details>(
      Details{std::move(spec.className), spec.kind, spec.owner,
              std::vector<unsigned char>(static_cast<std::size_t>(spec.windowExtraBytes)), false,
              ++created_});
  slot.owner.store(spec.owner.get(), std::memory_order_relaxed);
  slot.procedure.store(spec.procedure, std::memory_order_relaxed);
  slot.handle.store(value, std::memory_order_release);
  return handleFromValue(value);
}

std::uint16_t WindowTable::takeIndex() {
  // Fresh indexes first, then the longest-freed one: a stale handle is then unlikely to hit a
  // new window even through its 16-bit form.
  if (nextUnused_ < broadcastIndex) return static_cast<std::uint16_t>(nextUnused_++);
  if (freed_.empty()) return 0;
  const auto index = freed_.front();
  freed_.pop_front();
  return index;
}

void WindowTable::freeSlot(Slot& slot, std::uint16_t index) {
  slot.handle.store(0, std::memory_order_release);
  slot.owner.store(nullptr, std::memory_order_relaxed);
  slot.procedure.store(nullptr, std::memory_order_relaxed);
  slot.details.reset();
  freed_.push_back(index);
}

std::optional<std::string> WindowTable::remove(WindowHandle window) {
  std::lock_guard lock(mutex_);
  Slot* slot = liveSlot(window);
  if (!slot) return std::nullopt;
  auto className = std::move(slot->details->className);
  freeSlot(*slot, indexOf(handleValue(window)));
  return className;
}

std::vector<std::string> WindowTable::removeWindowsOf(const ThreadQueue* owner) {
  std::vector<std::string> classNames;
  std::lock_guard lock(mutex_);
  for (std::uint32_t index = 1; index < nextUnused_; ++index) {
    Slot& slot = slots_[index];
    if (slot.handle.load(std::memory_order_relaxed) == 0 ||
        slot.owner.load(std::memory_order_relaxed) != owner) {
      continue;
    }
    classNames.push_back(std::move(slot.details->className));
    freeSlot(slot, static_cast<std::uint16_t>(index));
  }
  return classNames;
}

const WindowTable::Slot* WindowTable::liveSlot(WindowHandle window) const {
  const auto value = handleValue(window);
  const auto index = indexOf(value);
  if (index == 0 || index == broadcastIndex) return nullptr;
  const Slot& slot = slots_[index];
  const auto live = slot.handle.load(std::memory_order_acquire);
  return live != 0 && names(value, live) ? &slot : nullptr;
}

WindowTable::Slot* WindowTable::liveSlot(WindowHandle window) {
  return const_cast<Slot*>(std::as_const(*this).liveSlot(window));
}

bool WindowTable::exists(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  return liveSlot(window) != nullptr;
}

std::optional<OwnWindow> WindowTable::ownedBy(WindowHandle window,
                                              const ThreadQueue* caller) const {
  const auto value = handleValue(window);
  const auto index = indexOf(value);
  if (index == 0 || index == broadcastIndex) return std::nullopt;
  const Slot& slot = slots_[index];
  const auto live = slot.handle.load(std::memory_order_acquire);
  if (live == 0 || !names(value, live)) return std::nullopt;
  if (slot.owner.load(std::memory_order_acquire) != caller) return std::nullopt;
  return OwnWindow{handleFromValue(live), slot.procedure.load(std::memory_order_relaxed)};
}

std::optional<WindowTarget> WindowTable::find(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  const Slot* slot = liveSlot(window);
  if (!slot) return std::nullopt;
  return WindowTarget{handleFromValue(slot->handle.load(std::memory_order_relaxed)),
                      slot->procedure.load(std::memory_order_relaxed), slot->details->owner};
}

std::vector<WindowHandle> WindowTable::topLevelWindows() const {
  std::vector<std::pair<std::uint64_t, WindowHandle>> windows;
  {
    std::lock_guard lock(mutex_);
    for (std::uint32_t index = 1; index < nextUnused_; ++index) {
      const Slot& slot = slots_[index];
      const auto live = slot.handle.load(std::memory_order_relaxed);
      if (live != 0 && slot.details->kind == WindowKind::hiddenTopLevel) {
        windows.emplace_back(slot.details->creation, handleFromValue(live));
      }
    }
  }
  std::sort(windows.begin(), windows.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<WindowHandle> newestFirst;
  newestFirst.reserve(windows.size());
  for (const auto& window : windows) newestFirst.push_back(window.second);
  return newestFirst;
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
  std::lock_guard lock(mutex_);
  const Slot* slot = liveSlot(window);
  if (!slot) return std::nullopt;
  return slot->details->className;
}

WindowTable& windowTable() {
  // Never destroyed: threads ending during process exit still remove their windows.
  static auto* table = new WindowTable;
  return *table;
}

}  // namespace platform::posix
