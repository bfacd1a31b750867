// Texts compared without regard to case as Windows compares names: each UTF-16 unit upper-cased
// by the system's table on its own, with no mapping that changes a text's length (so "ß" is not
// "SS") and none that would not map back (so the dotless "ı" is not "I").
#pragma once

#include <algorithm>
#include <string_view>

#include "upper_case_table.h"

namespace platform::posix {

inline char16_t upperCase(char16_t unit) {
  const auto& table = upperCaseTable::mappings;
  const auto found = std::lower_bound(
      table.begin(), table.end(), unit,
      [](const upperCaseTable::Mapping& mapping, char16_t key) { return mapping.lower < key; });
  return found != table.end() && found->lower == unit ? found->upper : unit;
}

inline bool equalWithoutCase(std::u16string_view left, std::u16string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](char16_t a, char16_t b) { return upperCase(a) == upperCase(b); });
}

}  // namespace platform::posix
