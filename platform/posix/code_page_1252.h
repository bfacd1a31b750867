// Code page 1252 as Windows converts it. Only 0x80-0x9F differ from Latin-1; the five bytes
// that 1252 leaves unassigned there (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control of
// the same number, as on Windows, so every byte survives a round trip.
#pragma once

#include <array>
#include <optional>

namespace platform::posix {

inline constexpr std::array<char16_t, 32> windows1252High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

constexpr char16_t windows1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : char16_t{byte};
}

// The byte for a UTF-16 unit, or nothing when 1252 has none. The units of 0x80-0x9F that the
// byte range reassigns have no byte of their own, so they are looked up like any other.
constexpr std::optional<unsigned char> windows1252FromUnicode(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  for (unsigned index = 0; index < windows1252High.size(); ++index) {
    if (windows1252High[index] == unit) return static_cast<unsigned char>(0x80 + index);
  }
  return std::nullopt;
}

}  // namespace platform::posix
