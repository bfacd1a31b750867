#include "single_byte_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "single_byte_code_pages.h"

namespace platform::posix {
namespace {

using codePageTables::SingleByteCodePage;

constexpr char defaultCharacter = '?';

// The byte of every unit a code page has, in two look-ups: the unit's high byte picks a block of
// 256 entries, its low byte the entry. High bytes that no unit of the page has share block 0,
// which no unit fills. A unit the page lacks finds a byte whose own unit is another, which is
// how it is told apart. Worked out once when compiling.
constexpr std::size_t maxBlocks = 16;

struct ByUnit {
  std::array<std::uint8_t, 256> blockOfHigh{};
  std::array<std::array<std::uint8_t, 256>, maxBlocks> bytes{};
};

constexpr ByUnit byUnitOf(const SingleByteCodePage& page) {
  ByUnit table{};
  std::size_t used = 1;
  // Downwards, so that of two bytes with one unit the lower is the unit's.
  for (unsigned byte = 256; byte-- > 0;) {
    const char16_t unit = page.units[byte];
    auto& block = table.blockOfHigh[unit >> 8];
    if (block == 0) {
      if (used == maxBlocks) throw "a code page spans more blocks than the table holds";
      block = static_cast<std::uint8_t>(used++);
    }
    table.bytes[block][unit & 0xFF] = static_cast<std::uint8_t>(byte);
  }
  return table;
}

constexpr auto byUnitTables = [] {
  std::array<ByUnit, codePageTables::singleByteCodePages.size()> tables{};
  for (std::size_t index = 0; index < tables.size(); ++index) {
    tables[index] = byUnitOf(*codePageTables::singleByteCodePages[index]);
  }
  return tables;
}();

constexpr auto asciiFirstTables = [] {
  std::array<bool, codePageTables::singleByteCodePages.size()> ascii{};
  for (std::size_t index = 0; index < ascii.size(); ++index) {
    ascii[index] = firstHalfIsAscii(*codePageTables::singleByteCodePages[index]);
  }
  return ascii;
}();

std::size_t tableIndex(const SingleByteCodePage& page) {
  const auto& pages = codePageTables::singleByteCodePages;
  return static_cast<std::size_t>(std::find(pages.begin(), pages.end(), &page) - pages.begin());
}

// The end of the run of ASCII units or bytes that starts at `from`, looked for eight at a time.
template <typename Unit>
std::size_t asciiRunEnd(const Unit* text, std::size_t from, std::size_t length) {
  using Unsigned = std::make_unsigned_t<Unit>;
  // A word's worth of units at a time, tested against the bits that no ASCII unit has in any of
  // them at once.
  constexpr std::uint64_t notAscii = sizeof(Unit) == 1 ? 0x8080808080808080u : 0xFF80FF80FF80FF80u;
  constexpr std::size_t perWord = sizeof(std::uint64_t) / sizeof(Unit);
  while (length - from >= 2 * perWord) {
    std::uint64_t first;
    std::uint64_t second;
    std::memcpy(&first, text + from, sizeof first);
    std::memcpy(&second, text + from + perWord, sizeof second);
    if (((first | second) & notAscii) != 0) break;
    from += 2 * perWord;
  }
  while (from < length && static_cast<Unsigned>(text[from]) < 0x80) ++from;
  return from;
}

std::optional<unsigned char> byteOf(const SingleByteCodePage& page, const ByUnit& table,
                                    char16_t unit) {
  const auto byte = table.bytes[table.blockOfHigh[unit >> 8]][unit & 0xFF];
  if (page.units[byte] != unit) return std::nullopt;
  return byte;
}

std::optional<unsigned char> composedByte(const SingleByteCodePage& page, char16_t base,
                                          char16_t mark) {
  for (const auto& decomposition : page.decompositions) {
    if (decomposition.base == base && decomposition.mark == mark) return decomposition.byte;
  }
  return std::nullopt;
}

const codePageTables::Decomposition* decompositionOf(const SingleByteCodePage& page,
                                                     unsigned char byte) {
  for (const auto& decomposition : page.decompositions) {
    if (decomposition.byte == byte) return &decomposition;
  }
  return nullptr;
}

}  // namespace

const SingleByteCodePage* singleByteCodePage(unsigned number) {
  for (const auto* page : codePageTables::singleByteCodePages) {
    if (page->number == number) return page;
  }
  return nullptr;
}

void singleByteToUnicode(const SingleByteCodePage& page, bool decompose, const char* text,
                         std::size_t length, ConversionOutput<char16_t>& output) {
  // An ASCII byte is its own unit and has no decomposition, so a run of them is copied as it is.
  const bool copyAscii = asciiFirstTables[tableIndex(page)];
  for (std::size_t index = 0; index < length; ++index) {
    if (copyAscii) {
      // As in unicodeToSingleByte below.
      index += output.putAsciiPrefix(text + index, length - index);
      const auto runEnd = asciiRunEnd(text, index, length);
      if (runEnd > index) {
        output.putEach(reinterpret_cast<const unsigned char*>(text) + index, runEnd - index);
        index = runEnd;
      }
      if (index == length) break;
    }
    const auto byte = static_cast<unsigned char>(text[index]);
    const auto* decomposition = decompose ? decompositionOf(page, byte) : nullptr;
    if (decomposition) {
      output.put({decomposition->base, decomposition->mark});
    } else {
      output.put({page.units[byte]});
    }
  }
}

void unicodeToSingleByte(const SingleByteCodePage& page, bool compose, const char16_t* text,
                         std::size_t length, ConversionOutput<char>& output) {
  const auto pageIndex = tableIndex(page);
  const auto& table = byUnitTables[pageIndex];
  // Without composition an ASCII unit is its own byte, so a run of them is copied as it is.
  const bool copyAscii = !compose && asciiFirstTables[pageIndex];
  for (std::size_t index = 0; index < length; ++index) {
    if (copyAscii) {
      // What fits is found and copied in one pass; what is left of a run that does not fit is
      // counted as putEach counts it.
      index += output.putAsciiPrefix(text + index, length - index);
      const auto runEnd = asciiRunEnd(text, index, length);
      if (runEnd > index) {
        output.putEach(text + index, runEnd - index);
        index = runEnd;
      }
      if (index == length) break;
    }
    if (compose && index + 1 < length) {
      const auto composed = composedByte(page, text[index], text[index + 1]);
      if (composed) {
        output.put({static_cast<char>(*composed)});
        ++index;
        continue;
      }
    }
    const auto byte = byteOf(page, table, text[index]);
    output.put({byte ? static_cast<char>(*byte) : defaultCharacter});
  }
}

}  // namespace platform::posix
