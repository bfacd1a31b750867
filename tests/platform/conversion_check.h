// What the code page tests share: the conversions as strings, and a report of wrong entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform.h"

namespace platform::testing {

inline std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Mismatches are gathered so that a wrong table reports its first wrong entries, not all.
class Mismatches {
 public:
  void check(unsigned input, unsigned actual, unsigned expected) {
    if (actual != expected && ++count_ <= 16) {
      text_ += "\n  " + hex(input) + " gives " + hex(actual) + ", not " + hex(expected);
    }
  }
  bool none() const { return count_ == 0; }
  const std::string& text() const { return text_; }

 private:
  unsigned count_ = 0;
  std::string text_;
};

// The result of a conversion into a buffer of 32: what it returned and what it wrote.
template <typename Unit>
struct Converted {
  int result = 0;
  std::basic_string<Unit> text;
};

inline Converted<char16_t> toUnicode(unsigned page, unsigned flags, const std::string& text) {
  Converted<char16_t> converted{0, std::u16string(32, u'\0')};
  converted.result = multiByteToWideChar(page, flags, text.data(), static_cast<int>(text.size()),
                                         converted.text.data(), 32);
  converted.text.resize(static_cast<std::size_t>(converted.result));
  return converted;
}

inline Converted<char> fromUnicode(unsigned page, unsigned flags, const std::u16string& text) {
  Converted<char> converted{0, std::string(32, '\0')};
  converted.result = wideCharToMultiByte(page, flags, text.data(), static_cast<int>(text.size()),
                                         converted.text.data(), 32);
  converted.text.resize(static_cast<std::size_t>(converted.result));
  return converted;
}

}  // namespace platform::testing
