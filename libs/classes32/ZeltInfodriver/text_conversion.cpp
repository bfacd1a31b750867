#include "text_conversion.h"

#include <stdexcept>

#include "platform.h"

namespace ZeltInfodriverLibrary::conversion {
namespace {

constexpr const char* tooLong = "Size of string exceeds INT_MAX.";
constexpr const char* wideToNarrowFailed =
    "Conversion from WideChar to MultiByte failed.  Please check the content of the string "
    "and/or locale settings.";
constexpr const char* narrowToWideFailed =
    "Conversion from MultiByte to WideChar failed.  Please check the content of the string "
    "and/or locale settings.";

// Some code pages refuse every conversion flag; of the ANSI code pages, UTF-8. They have no
// look-alike characters to rule out and no composed forms to choose, so they convert the same
// without the flags.
bool takesConversionFlags(unsigned codePage) {
  const auto page = platform::codePageNumber(codePage);
  const bool refusesFlags = page == 42 || (page >= 50220 && page <= 50229) ||
                            (page >= 57002 && page <= 57011) || page == 65000 ||
                            page == platform::codePage::utf8;
  return !refusesFlags;
}

// Asks the conversion for the size first, then sizes the result to it and fills it.
template <typename Result, typename Convert>
Result sizedThenFilled(Convert convert, const char* failure) {
  const int size = convert(nullptr, 0);
  if (size <= 0) throw std::invalid_argument(failure);
  Result result(static_cast<std::size_t>(size), typename Result::value_type{});
  if (convert(result.data(), size) != size) throw std::invalid_argument(failure);
  return result;
}

// One pass into storage of the right size or larger; 0 when it failed or did not fit. Asking
// which code page the thread has would cost each call a look-up of its own; a code page that
// refuses the flag refuses it before converting anything, and is then asked again without it.
int convertToThreadAnsi(std::u16string_view text, char* output, std::size_t capacity) {
  const auto convert = [&](unsigned flags) {
    return platform::wideCharToMultiByte(platform::codePage::threadAnsi, flags, text.data(),
                                         static_cast<int>(text.size()), output,
                                         static_cast<int>(capacity));
  };
  const int size = convert(platform::conversionFlag::noBestFitChars);
  if (size == 0 && !takesConversionFlags(platform::codePage::threadAnsi)) return convert(0);
  return size;
}

int convertFromThreadAnsi(std::string_view text, char16_t* output, std::size_t capacity) {
  return platform::multiByteToWideChar(platform::codePage::threadAnsi, 0, text.data(),
                                       static_cast<int>(text.size()), output,
                                       static_cast<int>(capacity));
}

unsigned systemAnsiFlags() {
  return takesConversionFlags(platform::codePage::processAnsi)
             ? platform::conversionFlag::precomposed
             : 0;
}

}  // namespace

std::string toThreadAnsi(std::u16string_view text, std::size_t limit) {
  if (text.empty()) return {};
  if (text.size() > limit) throw std::out_of_range(tooLong);
  return sizedThenFilled<std::string>(
      [&](char* output, int size) {
        return convertToThreadAnsi(text, output, static_cast<std::size_t>(size));
      },
      wideToNarrowFailed);
}

std::u16string fromThreadAnsi(std::string_view text, std::size_t limit) {
  if (text.empty()) return {};
  if (text.size() > limit) throw std::out_of_range(tooLong);
  return sizedThenFilled<std::u16string>(
      [&](char16_t* output, int size) {
        return convertFromThreadAnsi(text, output, static_cast<std::size_t>(size));
      },
      narrowToWideFailed);
}

std::u16string fromSystemAnsi(const char* text) {
  if (*text == '\0') return {};
  const unsigned flags = systemAnsiFlags();
  // A length of -1 converts up to the first NUL, which the result then counts.
  auto result = sizedThenFilled<std::u16string>(
      [&](char16_t* output, int size) {
        return platform::multiByteToWideChar(platform::codePage::processAnsi, flags, text, -1,
                                             output, size);
      },
      narrowToWideFailed);
  result.pop_back();
  return result;
}

void assignFromThreadAnsiOtherwise(std::u16string& target, std::string_view text,
                                   std::size_t limit) {
  target = fromThreadAnsi(text, limit);
}

void assignFromSystemAnsi(std::u16string& target, const char* text) {
  const std::string_view bytes = text;
  if (bytes.empty()) {
    target.clear();
    return;
  }
  target.resize(bytes.size());
  const int size = platform::multiByteToWideChar(platform::codePage::processAnsi, systemAnsiFlags(),
                                                 bytes.data(), static_cast<int>(bytes.size()),
                                                 target.data(), static_cast<int>(target.size()));
  if (size <= 0) {
    target = fromSystemAnsi(text);
    return;
  }
  target.resize(static_cast<std::size_t>(size));
}

// Out of line, so that the common case carries none of this work. A short text that failed with
// the flag is asked again the way that copes with a code page that refuses it; a longer one, or
// one that still fails, goes through the sized conversion, which gives the text or the error.
[[gnu::noinline]] void ThreadAnsiText::convertOtherwise(std::u16string_view text,
                                                        std::size_t limit) {
  shortText_[0] = '\0';
  if (text.empty()) return;
  if (text.size() <= shortLength && text.size() <= limit) {
    const int size = convertToThreadAnsi(text, shortText_.data(), shortCapacity);
    if (size > 0) {
      size_ = static_cast<std::size_t>(size);
      shortText_[size_] = '\0';
      return;
    }
  }
  longText_ = toThreadAnsi(text, limit);
  text_ = longText_.c_str();
  size_ = longText_.size();
}

}  // namespace ZeltInfodriverLibrary::conversion
