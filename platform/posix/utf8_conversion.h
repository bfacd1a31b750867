// Conversions between UTF-16 and UTF-8 (code page 65001).
#pragma once

#include <cstddef>

#include "conversion_output.h"

namespace platform::posix {

// Each ill-formed part becomes U+FFFD, and is marked invalid in the output, as Windows divides
// them: a byte that starts no sequence, the longest start of a sequence that the next byte (or
// the end) breaks off, or a lead byte with a second byte that would make the sequence overlong,
// a surrogate or a value past U+10FFFF. A well-formed character after it is never taken into it.
// A surrogate pair that ends the input may be cut after its high surrogate (ConversionOutput).
void utf8ToUnicode(const char* text, std::size_t length, ConversionOutput<char16_t>& output);

// A surrogate pair is one character of four bytes; a lone surrogate becomes U+FFFD and is
// marked invalid.
void unicodeToUtf8(const char16_t* text, std::size_t length, ConversionOutput<char>& output);

}  // namespace platform::posix
