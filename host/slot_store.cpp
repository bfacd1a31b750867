#include "slot_store.h"

#include <algorithm>
#include <cstring>

namespace host {

std::uint64_t SlotStore::key(int device, int index) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(device)) << 32 |
         static_cast<std::uint32_t>(index);
}

void SlotStore::set(int device, int index, std::string_view value) {
  std::shared_ptr<const ChangeListener> listener;
  {
    std::lock_guard lock(mutex_);
    values_[key(device, index)].assign(value);
    listener = listener_;
  }
  if (listener) (*listener)(device, index, value);
}

void SlotStore::setChangeListener(ChangeListener listener) {
  auto shared = listener ? std::make_shared<const ChangeListener>(std::move(listener)) : nullptr;
  std::lock_guard lock(mutex_);
  listener_ = std::move(shared);
}

std::optional<std::string> SlotStore::value(int device, int index) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key(device, index));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::size_t SlotStore::count(int device) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(values_.begin(), values_.end(), [&](const auto& entry) {
        return static_cast<std::uint32_t>(entry.first >> 32) == static_cast<std::uint32_t>(device);
      }));
}

void SlotStore::clear() {
  std::lock_guard lock(mutex_);
  values_.clear();
}

void SlotStore::read(int device, int index, char* buffer, std::size_t size,
                     std::size_t answerLength) const {
  if (!buffer || size == 0) return;
  std::memset(buffer, 0, size);
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key(device, index));
  const std::string_view value = found == values_.end() ? std::string_view("") : found->second;
  if (answerLength == 0) {
    value.copy(buffer, size - 1);
    return;
  }
  const auto length = std::min(answerLength, size);
  const auto kept = value.copy(buffer, length);
  std::memset(buffer + kept, '#', length - kept);
}

}  // namespace host
