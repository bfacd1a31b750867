#include "text_conversion.h"

#include <limits>

#include "platform.h"

namespace platform::posix {
namespace {

// The conversion calls count in int, so a longer text is refused rather than cut.
bool fitsCount(std::size_t size) {
  return size > 0 && size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

std::u16string toUtf16(unsigned codePage, std::string_view text) {
  if (!fitsCount(text.size())) return {};
  const int length = static_cast<int>(text.size());
  const int needed = multiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string converted(static_cast<std::size_t>(needed), u'\0');
  if (multiByteToWideChar(codePage, 0, text.data(), length, converted.data(), needed) != needed) {
    return {};
  }
  return converted;
}

std::string fromUtf16(unsigned codePage, std::u16string_view text) {
  if (!fitsCount(text.size())) return {};
  const int length = static_cast<int>(text.size());
  const int needed = wideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::string converted(static_cast<std::size_t>(needed), '\0');
  if (wideCharToMultiByte(codePage, 0, text.data(), length, converted.data(), needed) != needed) {
    return {};
  }
  return converted;
}

}  // namespace platform::posix
