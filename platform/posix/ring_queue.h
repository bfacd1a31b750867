// A first-in first-out queue over one growable ring. Once it has grown to the largest backlog a
// thread sees, pushing and popping allocate nothing, which keeps posting free of the heap.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace platform::posix {

template <typename T>
class RingQueue {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  void push(T value) {
    if (count_ == items_.size()) grow();
    items_[(head_ + count_) & mask()] = std::move(value);
    ++count_;
  }
  T& front() { return items_[head_]; }
  T pop() {
    T value = std::move(items_[head_]);
    head_ = (head_ + 1) & mask();
    --count_;
    return value;
  }
  // Overwrites the first item equal to `from`; false when there is none.
  template <typename U>
  bool replace(const U& from, T to) {
    for (std::size_t i = 0; i < count_; ++i) {
      T& item = items_[(head_ + i) & mask()];
      if (item == from) {
        item = std::move(to);
        return true;
      }
    }
    return false;
  }
  void clear() {
    while (!empty()) pop();
  }

 private:
  std::size_t mask() const { return items_.size() - 1; }
  void grow() {
    std::vector<T> bigger(items_.empty() ? 16 : items_.size() * 2);
    for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move(items_[(head_ + i) & mask()]);
    items_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<T> items_;  // size is always zero or a power of two
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace platform::posix
