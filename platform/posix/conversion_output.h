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
    if (!writes()) {
      units_ += character.size();
      return;
    }
    if (overflowed_ || size_ - units_ < character.size()) {
      overflowed_ = true;
      return;
    }
    for (const Unit unit : character) buffer_[units_++] = unit;
  }

  // Characters of one unit each, every unit written as its own value: a run of ASCII into a
  // code page whose first 128 bytes are ASCII. As put() for each, in one go.
  template <typename Source>
  void putEach(const Source* characters, std::size_t count) {
    if (!writes()) {
      units_ += count;
      return;
    }
    if (overflowed_) return;
    const auto fitting = std::min(count, size_ - units_);
    // Through a local pointer: a store through the buffer (of char) could otherwise be taken to
    // change this object's own members, which the loop would then read again for each unit.
    Unit* const target = buffer_ + units_;
    for (std::size_t i = 0; i < fitting; ++i) target[i] = static_cast<Unit>(characters[i]);
    units_ += fitting;
    if (fitting < count) overflowed_ = true;
  }

  // As putEach for the characters at the start of `characters` that are ASCII, as many as fit;
  // returns how many it took. What it leaves, a character that is not ASCII or a run that the
  // buffer cannot hold, is the caller's to put. Nothing when the call only counts or has failed.
  template <typename Source>
  std::size_t putAsciiPrefix(const Source* characters, std::size_t count) {
    static_assert(sizeof(Source) != sizeof(Unit));
    if (!writes() || overflowed_) return 0;
    const auto room = std::min(count, size_ - units_);
    std::size_t done = 0;
    if constexpr (sizeof(Unit) == 1) {
      done = narrowAsciiPrefix(characters, room, buffer_ + units_);
    } else {
      done = widenAsciiPrefix(reinterpret_cast<const char*>(characters), room, buffer_ + units_);
    }
    units_ += done;
    return done;
  }

  // A surrogate pair where one place is left: Windows writes its high surrogate. When the pair
  // ends the input, the call even succeeds, returning the units written; otherwise it fails.
  void putPair(Unit high, Unit low, bool endsInput) {
    if (!writes() || overflowed_ || size_ - units_ != 1) {
      put({high, low});
      return;
    }
    buffer_[units_++] = high;
    if (!endsInput) overflowed_ = true;
  }

  // Input that had to be replaced, which fails the call when the caller asked for that.
  void markInvalid() { invalid_ = true; }

  int result(bool failOnInvalid) const {
    if ((failOnInvalid && invalid_) || overflowed_ || units_ > INT_MAX) return 0;
    return static_cast<int>(units_);
  }

 private:
  // A size of 0 asks only for the size the text needs.
  bool writes() const { return size_ != 0; }

  Unit* buffer_;
  std::size_t size_;
  // The units written so far, or when the call only counts, counted. Once a character has not
  // fitted nothing more is counted: the call fails whatever the rest would need.
  std::size_t units_ = 0;
  bool overflowed_ = false;
  bool invalid_ = false;
};

}  // namespace platform::posix
