// The shape of a generated single-byte code page table: the UTF-16 unit of every byte, and the
// canonical decomposition of each byte whose character has one.
#pragma once

#include <array>
#include <span>

namespace platform::codePageTables {

struct Decomposition {
  unsigned char byte;
  char16_t base;
  char16_t mark;
};

struct SingleByteCodePage {
  unsigned number;
  const std::array<char16_t, 256>& units;
  std::span<const Decomposition> decompositions;
};

}  // namespace platform::codePageTables
