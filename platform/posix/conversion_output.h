// Where a conversion writes, with the Windows calls' rules for the caller's buffer: a size of 0
// only counts, a character is written whole or not at all (but for a surrogate pair, below), and
// once one does not fit nothing after it is written and the call fails, leaving what did fit in
// the buffer.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <initializer_list>

#include "ascii_runs.h"

namespace platform::posix {

template <typename Unit>
class ConversionOutput {
 public:
  ConversionOutput(Unit* buffer, int size)
      : buffer_(buffer), size_(static_cast<std::size_t>(size)) {}

  // One character, as the one or more units that encode it.
  void put(std::initializer_list<Unit> character) {
    if (size_ != 0 && size_ - written_ < character.size()) overflowed_ = true;
    if (size_ == 0 || overflowed_) {
      unwritten_ += character.size();
      return;
    }
    for (const Unit unit : character) buffer_[written_++] = unit;
  }

  // Characters of one unit each, every unit written as its own value: a run of ASCII into a
  // code page whose first 128 bytes are ASCII. As put() for each, in one go.
  template <typename Source>
  void putEach(const Source* characters, std::size_t count) {
    if (size_ == 0 || overflowed_) {
      unwritten_ += count;
      return;
    }
    const auto fitting = std::min(count, size_ - written_);
    // Through a local pointer: a store through the buffer (of char) could otherwise be taken to
    // change this object's own members, which the loop would then read again for each unit.
    Unit* const target = buffer_ + written_;
    for (std::size_t i = 0; i < fitting; ++i) target[i] = static_cast<Unit>(characters[i]);
    written_ += fitting;
    if (fitting < count) {
      overflowed_ = true;
      unwritten_ += count - fitting;
    }
  }

  // As putEach for the characters at the start of `characters` that are ASCII, as many as fit;
  // returns how many it took. What it leaves, a character that is not ASCII or a run that the
  // buffer cannot hold, is the caller's to put. Nothing when the call only counts or has failed.
  template <typename Source>
  std::size_t putAsciiPrefix(const Source* characters, std::size_t count) {
    static_assert(sizeof(Source) != sizeof(Unit));
    if (size_ == 0 || overflowed_) return 0;
    const auto room = std::min(count, size_ - written_);
    std::size_t done = 0;
    if constexpr (sizeof(Unit) == 1) {
      done = narrowAsciiPrefix(characters, room, buffer_ + written_);
    } else {
      done = widenAsciiPrefix(reinterpret_cast<const char*>(characters), room, buffer_ + written_);
    }
    written_ += done;
    return done;
  }

  // A surrogate pair where one place is left: Windows writes its high surrogate. When the pair
  // ends the input, the call even succeeds, returning the units written; otherwise it fails.
  void putPair(Unit high, Unit low, bool endsInput) {
    if (size_ == 0 || overflowed_ || size_ - written_ != 1) {
      put({high, low});
      return;
    }
    buffer_[written_++] = high;
    ++unwritten_;
    (endsInput ? cutAtEnd_ : overflowed_) = true;
  }

  // Input that had to be replaced, which fails the call when the caller asked for that.
  void markInvalid() { invalid_ = true; }

  int result(bool failOnInvalid) const {
    const auto needed = written_ + unwritten_;
    if ((failOnInvalid && invalid_) || overflowed_ || needed > INT_MAX) return 0;
    return static_cast<int>(cutAtEnd_ ? written_ : needed);
  }

 private:
  Unit* buffer_;
  std::size_t size_;
  std::size_t written_ = 0;
  // Counted but not written: everything when the call only counts, and what did not fit. Apart
  // from written_, so that the common step, a run written whole, updates one count only.
  std::size_t unwritten_ = 0;
  bool overflowed_ = false;
  bool cutAtEnd_ = false;
  bool invalid_ = false;
};

}  // namespace platform::posix
