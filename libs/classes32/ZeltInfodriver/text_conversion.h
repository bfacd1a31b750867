// Text between the public side (UTF-16) and the client (8-bit ANSI code pages).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform.h"

namespace ZeltInfodriverLibrary::conversion {

// The conversion functions count in signed 32-bit sizes; a longer text is refused. Tests give
// a smaller limit to reach that refusal without allocating gigabytes.
inline constexpr std::size_t sizeLimit = 0x7FFFFFFF;

// Whole text, U+0000 included, in the calling thread's ANSI code page, without best-fit
// look-alikes. std::invalid_argument when the conversion fails, std::out_of_range when the
// text is longer than the limit.
std::string toThreadAnsi(std::u16string_view text, std::size_t limit = sizeLimit);
// Whole text, NUL bytes included, from the calling thread's ANSI code page; same errors.
std::u16string fromThreadAnsi(std::string_view text, std::size_t limit = sizeLimit);
// From the system's ANSI code page, up to the first NUL.
std::u16string fromSystemAnsi(const char* text);
// As fromSystemAnsi, into `target`, whose storage is reused as assignFromThreadAnsi's is.
void assignFromSystemAnsi(std::u16string& target, const char* text);

// As fromThreadAnsi, into `target`, whose storage is reused: with enough capacity already there,
// nothing is allocated. The text is converted in one pass. No code page makes more UTF-16 units
// of a text than it has bytes, so the text's length is room enough; should a conversion find
// otherwise, the sized one decides. In line, as every slot read ends here.
void assignFromThreadAnsiOtherwise(std::u16string& target, std::string_view text,
                                   std::size_t limit);
inline void assignFromThreadAnsi(std::u16string& target, std::string_view text,
                                 std::size_t limit = sizeLimit) {
  // Neither empty nor over the limit: the size less one wraps around for an empty text.
  if (text.size() - 1 < limit) {
    target.resize(text.size());
    const int size = platform::multiByteToWideChar(platform::codePage::threadAnsi, 0, text.data(),
                                                   static_cast<int>(text.size()), target.data(),
                                                   static_cast<int>(target.size()));
    if (size > 0) {
      target.resize(static_cast<std::size_t>(size));
      return;
    }
  }
  assignFromThreadAnsiOtherwise(target, text, limit);
}

// The text as toThreadAnsi gives it, for the length of one call. A text of up to 255 characters
// (the longest that a slot or a message holds) is converted in one pass into storage on the
// stack and costs no allocation; a longer one goes through toThreadAnsi. The common case, a
// short text into a code page that takes the flag, is in line: every text of a slot or a
// message passes here.
class ThreadAnsiText {
 public:
  explicit ThreadAnsiText(std::u16string_view text, std::size_t limit = sizeLimit) {
    if (text.size() - 1 < shortLength && text.size() <= limit) {
      const int size = platform::wideCharToMultiByte(
          platform::codePage::threadAnsi, platform::conversionFlag::noBestFitChars, text.data(),
          static_cast<int>(text.size()), shortText_.data(), static_cast<int>(shortCapacity));
      if (size > 0) {
        size_ = static_cast<std::size_t>(size);
        shortText_[size_] = '\0';
        return;
      }
    }
    convertOtherwise(text, limit);
  }
  ThreadAnsiText(const ThreadAnsiText&) = delete;
  ThreadAnsiText& operator=(const ThreadAnsiText&) = delete;

  const char* c_str() const { return text_; }
  // Its bytes, NULs included, and a NUL after them.
  std::string_view view() const { return {text_, size_}; }

 private:
  // Empty, longer, in a code page that refuses the flag, or failed.
  void convertOtherwise(std::u16string_view text, std::size_t limit);

  static constexpr std::size_t shortLength = 255;
  // No code page gives a UTF-16 unit more than three bytes.
  static constexpr std::size_t shortCapacity = 3 * shortLength;

  std::array<char, shortCapacity + 1> shortText_;
  std::string longText_;
  const char* text_ = shortText_.data();
  std::size_t size_ = 0;
};

}  // namespace ZeltInfodriverLibrary::conversion
