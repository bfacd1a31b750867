// Runs of ASCII between UTF-16 and the code pages whose first 128 bytes are ASCII, where each
// unit is its byte. Most texts are ASCII all through, so this is where a conversion spends its
// time: blocks of units or bytes are tested and copied together, and the units left over at the
// end are taken as one more block that overlaps the last, writing some again with the same
// values, rather than one by one.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::posix {

// The units at the start of `units` that are below 0x80, at most `count` of them, each written
// to `bytes` as its byte; returns how many.
[[gnu::always_inline]] inline std::size_t narrowAsciiPrefix(const char16_t* units,
                                                            std::size_t count, char* bytes) {
  std::size_t done = 0;
#if defined(__SSE2__)
  const auto notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const auto isAscii = [&](__m128i block) {
    return _mm_movemask_epi8(
               _mm_cmpeq_epi16(_mm_and_si128(block, notAscii), _mm_setzero_si128())) == 0xFFFF;
  };
  const auto load = [&](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
  };
  const auto store8 = [&](std::size_t at, __m128i eight) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + at), _mm_packus_epi16(eight, eight));
  };
  // Thirty-two a step cost little more than eight, and a slot's text runs to 255.
  for (; done + 32 <= count; done += 32) {
    const auto a = load(done), b = load(done + 8), c = load(done + 16), d = load(done + 24);
    if (!isAscii(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + done), _mm_packus_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + done + 16), _mm_packus_epi16(c, d));
  }
  for (; done + 8 <= count; done += 8) {
    const auto eight = load(done);
    if (!isAscii(eight)) break;
    store8(done, eight);
  }
  if (done + 8 > count && done < count && count >= 8) {
    const auto last = load(count - 8);
    if (isAscii(last)) {
      store8(count - 8, last);
      return count;
    }
  }
#endif
  for (; done < count && units[done] < 0x80; ++done) bytes[done] = static_cast<char>(units[done]);
  return done;
}

// The bytes at the start of `bytes` that are below 0x80, at most `count` of them, each written
// to `units` as its unit; returns how many.
[[gnu::always_inline]] inline std::size_t widenAsciiPrefix(const char* bytes, std::size_t count,
                                                           char16_t* units) {
  std::size_t done = 0;
#if defined(__SSE2__)
  const auto store16 = [&](std::size_t at, __m128i sixteen) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at),
                     _mm_unpacklo_epi8(sixteen, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at + 8),
                     _mm_unpackhi_epi8(sixteen, _mm_setzero_si128()));
  };
  const auto store8 = [&](std::size_t at, __m128i eight) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at),
                     _mm_unpacklo_epi8(eight, _mm_setzero_si128()));
  };
  const auto load16 = [&](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
  };
  const auto load8 = [&](std::size_t at) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at));
  };
  // A byte's top bit is all that makes it not ASCII.
  for (; done + 32 <= count; done += 32) {
    const auto first = load16(done), second = load16(done + 16);
    if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0) break;
    store16(done, first);
    store16(done + 16, second);
  }
  for (; done + 16 <= count; done += 16) {
    const auto sixteen = load16(done);
    if (_mm_movemask_epi8(sixteen) != 0) break;
    store16(done, sixteen);
  }
  for (; done + 8 <= count; done += 8) {
    const auto eight = load8(done);
    if (_mm_movemask_epi8(eight) != 0) break;
    store8(done, eight);
  }
  if (done + 8 > count && done < count && count >= 8) {
    const auto last = load8(count - 8);
    if (_mm_movemask_epi8(last) == 0) {
      store8(count - 8, last);
      return count;
    }
  }
#endif
  for (; done < count && static_cast<unsigned char>(bytes[done]) < 0x80; ++done) {
    units[done] = static_cast<char16_t>(static_cast<unsigned char>(bytes[done]));
  }
  return done;
}

}  // namespace platform::posix
