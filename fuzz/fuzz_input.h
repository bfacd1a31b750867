// Reads a fuzzer's input from the front: numbers of fixed width, then bytes; what is missing
// reads as zero, so every input is a valid one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }

  template <typename Number>
  Number number() {
    Number value{};
    const auto count = std::min(sizeof value, size_ - position_);
    std::memcpy(&value, data_ + position_, count);
    position_ += count;
    return value;
  }

  std::vector<char> bytes(std::size_t count) {
    count = std::min(count, size_ - position_);
    std::vector<char> taken(data_ + position_, data_ + position_ + count);
    position_ += count;
    return taken;
  }

  std::vector<char> rest() { return bytes(size_ - position_); }

  // A text of at most `limit` bytes, ended at its first NUL or by the limit.
  std::string text(std::size_t limit) {
    const auto length = std::min<std::size_t>(number<std::uint16_t>(), limit);
    const auto taken = bytes(length);
    return std::string(taken.begin(), std::find(taken.begin(), taken.end(), '\0'));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace fuzz
