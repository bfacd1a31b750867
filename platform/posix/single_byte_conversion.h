// Conversions between UTF-16 and the single-byte code pages that have a generated table.
#pragma once

#include <cstddef>

#include "conversion_output.h"
#include "single_byte_code_page.h"

namespace platform::posix {

// The table of a single-byte code page, or null when there is none.
const codePageTables::SingleByteCodePage* singleByteCodePage(unsigned number);

// Whether each of the first 128 bytes is the ASCII character of its number, with no
// decomposition: then a text of ASCII converts to and from the page unit for byte, with any flag.
constexpr bool firstHalfIsAscii(const codePageTables::SingleByteCodePage& page) {
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    if (page.units[byte] != byte) return false;
  }
  for (const auto& decomposition : page.decompositions) {
    if (decomposition.byte < 0x80) return false;
  }
  return true;
}

// Every byte has a character. With decompose (MB_COMPOSITE) a character with a canonical
// decomposition is given as its base and its nonspacing mark.
void singleByteToUnicode(const codePageTables::SingleByteCodePage& page, bool decompose,
                         const char* text, std::size_t length, ConversionOutput<char16_t>& output);

// A unit that the code page lacks becomes its default character '?', one per unit, so a
// surrogate pair gives two; look-alike (best-fit) characters are never chosen. With compose
// (WC_COMPOSITECHECK) a base followed by a nonspacing mark that together are one of the code
// page's characters gives that character's byte.
void unicodeToSingleByte(const codePageTables::SingleByteCodePage& page, bool compose,
                         const char16_t* text, std::size_t length, ConversionOutput<char>& output);

}  // namespace platform::posix
