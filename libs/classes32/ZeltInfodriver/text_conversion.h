// Text between the public side (UTF-16) and the client (8-bit ANSI code pages).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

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
// nothing is allocated. The text is converted in one pass.
void assignFromThreadAnsi(std::u16string& target, std::string_view text,
                          std::size_t limit = sizeLimit);

// The text as toThreadAnsi gives it, for the length of one call. A text of up to 255 characters
// (the longest that a slot or a message holds) is converted in one pass into storage on the
// stack and costs no allocation; a longer one goes through toThreadAnsi.
class ThreadAnsiText {
 public:
  explicit ThreadAnsiText(std::u16string_view text, std::size_t limit = sizeLimit);
  ThreadAnsiText(const ThreadAnsiText&) = delete;
  ThreadAnsiText& operator=(const ThreadAnsiText&) = delete;

  const char* c_str() const { return long_ ? longText_.c_str() : shortText_.data(); }
  std::string_view view() const { return {c_str(), size_}; }

 private:
  void convertLong(std::u16string_view text, std::size_t limit);

  static constexpr std::size_t shortLength = 255;
  // No code page gives a UTF-16 unit more than three bytes.
  static constexpr std::size_t shortCapacity = 3 * shortLength;

  std::array<char, shortCapacity + 1> shortText_;
  std::string longText_;
  std::size_t size_ = 0;
  bool long_ = false;
};

}  // namespace ZeltInfodriverLibrary::conversion
