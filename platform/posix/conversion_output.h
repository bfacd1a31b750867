// Where a conversion writes, with the Windows calls' rules for the caller's buffer: a size of 0
// only counts, a character is written whole or not at all (but for a surrogate pair, below), and
// once one does not fit nothing after it is written and the call fails, leaving what did fit in
// the buffer.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::posix {

template <typename Unit>
class ConversionOutput {
 public:
  ConversionOutput(Unit* buffer, int size)
      : buffer_(buffer), size_(static_cast<std::size_t>(size)) {}

  // One character, as the one or more units that encode it.
  void put(std::initializer_list<Unit> character) {
    needed_ += character.size();
    if (size_ == 0 || overflowed_) return;
    if (size_ - written_ < character.size()) {
      overflowed_ = true;
      return;
    }
    for (const Unit unit : character) buffer_[written_++] = unit;
  }

  // Characters of one unit each, every unit written as its own value: a run of ASCII into a
  // code page whose first 128 bytes are ASCII. As put() for each, in one go.
  template <typename Source>
  void putEach(const Source* characters, std::size_t count) {
    needed_ += count;
    if (size_ == 0 || overflowed_) return;
    const auto fitting = std::min(count, size_ - written_);
    // Through a local pointer: a store through the buffer (of char) could otherwise be taken to
    // change this object's own members, which the loop would then read again for each unit.
    Unit* const target = buffer_ + written_;
    std::size_t i = 0;
    if constexpr (sizeof(Unit) == 2 && sizeof(Source) == 1 &&
                  std::endian::native == std::endian::little) {
      i = widenAscii(characters, target, fitting);
    }
    for (; i < fitting; ++i) target[i] = static_cast<Unit>(characters[i]);
    written_ += fitting;
    if (fitting < count) overflowed_ = true;
  }

  // As putEach for the units at the start of `characters` that are below 0x80, as many as fit;
  // returns how many it took. What it leaves, a unit that is not ASCII or a run that the buffer
  // cannot hold, is the caller's to put. Nothing when the call only counts or has failed.
  template <typename Source>
  std::size_t putAsciiPrefix(const Source* characters, std::size_t count) {
    if (size_ == 0 || overflowed_) return 0;
    const auto room = std::min(count, size_ - written_);
    Unit* const target = buffer_ + written_;
    std::size_t done = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Unit) == 1 && sizeof(Source) == 2) {
      // Eight units tested and packed into eight bytes at a time.
      const auto notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
      for (; done + 8 <= room; done += 8) {
        const auto eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + done));
        const auto ascii = _mm_cmpeq_epi16(_mm_and_si128(eight, notAscii), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + done), _mm_packus_epi16(eight, eight));
      }
    }
#endif
    using Unsigned = std::make_unsigned_t<Source>;
    for (; done < room && static_cast<Unsigned>(characters[done]) < 0x80; ++done) {
      target[done] = static_cast<Unit>(characters[done]);
    }
    written_ += done;
    needed_ += done;
    return done;
  }

  // A surrogate pair where one place is left: Windows writes its high surrogate. When the pair
  // ends the input, the call even succeeds, returning the units written; otherwise it fails.
  void putPair(Unit high, Unit low, bool endsInput) {
    if (size_ == 0 || overflowed_ || size_ - written_ != 1) {
      put({high, low});
      return;
    }
    needed_ += 2;
    buffer_[written_++] = high;
    (endsInput ? cutAtEnd_ : overflowed_) = true;
  }

  // Input that had to be replaced, which fails the call when the caller asked for that.
  void markInvalid() { invalid_ = true; }

  int result(bool failOnInvalid) const {
    if ((failOnInvalid && invalid_) || overflowed_ || needed_ > INT_MAX) return 0;
    return static_cast<int>(cutAtEnd_ ? written_ : needed_);
  }

 private:
  // Bytes below 0x80 to units, four at a time: each byte spread to the low half of its unit.
  template <typename Source>
  static std::size_t widenAscii(const Source* bytes, Unit* units, std::size_t count) {
    std::size_t done = 0;
#if defined(__SSE2__)
    for (; done + 8 <= count; done += 8) {
      const auto eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + done));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(units + done),
                       _mm_unpacklo_epi8(eight, _mm_setzero_si128()));
    }
#endif
    for (; done + 4 <= count; done += 4) {
      std::uint32_t packed;
      std::memcpy(&packed, bytes + done, sizeof packed);
      std::uint64_t word = packed;
      word = (word | word << 16) & 0x0000FFFF0000FFFFu;
      word = (word | word << 8) & 0x00FF00FF00FF00FFu;
      std::memcpy(units + done, &word, sizeof word);
    }
    return done;
  }

  Unit* buffer_;
  std::size_t size_;
  std::size_t needed_ = 0;
  std::size_t written_ = 0;
  bool overflowed_ = false;
  bool cutAtEnd_ = false;
  bool invalid_ = false;
};

}  // namespace platform::posix
