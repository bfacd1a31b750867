#include "single_byte_conversion.h"

#include <algorithm>
#include <array>
#include <optional>

#include "single_byte_code_pages.h"

namespace platform::posix {
namespace {

using codePageTables::SingleByteCodePage;

constexpr char defaultCharacter = '?';

struct UnitByte {
  char16_t unit;
  unsigned char byte;
};
using ByUnit = std::array<UnitByte, 256>;

constexpr ByUnit sortedByUnit(const SingleByteCodePage& page) {
  ByUnit entries{};
  for (unsigned byte = 0; byte < entries.size(); ++byte) {
    entries[byte] = {page.units[byte], static_cast<unsigned char>(byte)};
  }
  std::sort(entries.begin(), entries.end(),
            [](const UnitByte& a, const UnitByte& b) { return a.unit < b.unit; });
  return entries;
}

// Every table's bytes by their units, worked out once when compiling.
constexpr auto byUnitTables = [] {
  std::array<ByUnit, codePageTables::singleByteCodePages.size()> tables{};
  for (std::size_t index = 0; index < tables.size(); ++index) {
    tables[index] = sortedByUnit(*codePageTables::singleByteCodePages[index]);
  }
  return tables;
}();

const ByUnit& byUnit(const SingleByteCodePage& page) {
  const auto& pages = codePageTables::singleByteCodePages;
  const auto index = std::find(pages.begin(), pages.end(), &page) - pages.begin();
  return byUnitTables[static_cast<std::size_t>(index)];
}

std::optional<unsigned char> byteOf(const ByUnit& table, char16_t unit) {
  const auto found =
      std::lower_bound(table.begin(), table.end(), unit,
                       [](const UnitByte& entry, char16_t u) { return entry.unit < u; });
  if (found == table.end() || found->unit != unit) return std::nullopt;
  return found->byte;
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
  for (std::size_t index = 0; index < length; ++index) {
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
  const auto& table = byUnit(page);
  for (std::size_t index = 0; index < length; ++index) {
    if (compose && index + 1 < length) {
      const auto composed = composedByte(page, text[index], text[index + 1]);
      if (composed) {
        output.put({static_cast<char>(*composed)});
        ++index;
        continue;
      }
    }
    const auto byte = byteOf(table, text[index]);
    output.put({byte ? static_cast<char>(*byte) : defaultCharacter});
  }
}

}  // namespace platform::posix
