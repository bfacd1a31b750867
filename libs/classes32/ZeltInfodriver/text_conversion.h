// Text between the public side (UTF-16) and the client (8-bit ANSI code pages).
#pragma once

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

}  // namespace ZeltInfodriverLibrary::conversion
