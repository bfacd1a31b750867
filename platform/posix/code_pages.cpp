// ANSI text and UTF-16 converted with the same conventions as the Windows calls. Only code page
// 1252 has a table. Windows would fall back on look-alike characters when the caller does not
// pass WC_NO_BEST_FIT_CHARS; there are no best-fit tables here, so every character that 1252
// lacks becomes its default character '?' with or without that flag.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "code_page_1252.h"
#include "platform.h"
#include "stand_in.h"

namespace platform {
namespace {

constexpr char defaultCharacter = '?';

std::atomic<unsigned> processAnsiCodePage{codePage::westernEuropean};
thread_local unsigned threadAnsiCodePage = codePage::westernEuropean;

bool hasTable(unsigned page) { return page == codePage::westernEuropean; }

bool convertible(unsigned page) {
  if (page == codePage::processAnsi) return hasTable(processAnsiCodePage.load());
  if (page == codePage::threadAnsi) return hasTable(threadAnsiCodePage);
  return hasTable(page);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::u16string toUnicode(const char* text, int length) {
  std::u16string converted;
  converted.reserve(static_cast<std::size_t>(length));
  for (int index = 0; index < length; ++index) {
    converted.push_back(posix::windows1252ToUnicode(static_cast<unsigned char>(text[index])));
  }
  return converted;
}

// A surrogate pair is one character, so it gives one default character, not two.
std::string fromUnicode(const char16_t* text, int length) {
  std::string converted;
  for (int index = 0; index < length; ++index) {
    const auto byte = posix::windows1252FromUnicode(text[index]);
    if (byte) {
      converted.push_back(static_cast<char>(*byte));
      continue;
    }
    if (isHighSurrogate(text[index]) && index + 1 < length && isLowSurrogate(text[index + 1])) {
      ++index;
    }
    converted.push_back(defaultCharacter);
  }
  return converted;
}

std::size_t terminatedLength(const char* text) { return std::strlen(text); }
std::size_t terminatedLength(const char16_t* text) {
  return std::char_traits<char16_t>::length(text);
}

// The checks both directions share: a negative length counts up to and including the NUL, an
// output size of 0 asks for the size needed, and a call that cannot succeed gives 0.
template <typename Source, typename Target, typename Convert>
int convert(unsigned page, bool flagsValid, const Source* text, int length, Target* output,
            int outputSize, Convert convertText) {
  if (!convertible(page) || !flagsValid || !text || length == 0 || outputSize < 0 ||
      (outputSize > 0 && !output)) {
    return 0;
  }
  if (length < 0) length = static_cast<int>(terminatedLength(text) + 1);
  const auto converted = convertText(text, length);
  const int needed = static_cast<int>(converted.size());
  if (outputSize == 0) return needed;
  if (outputSize < needed) return 0;
  std::copy(converted.begin(), converted.end(), output);
  return needed;
}

}  // namespace

namespace posix {

bool setProcessAnsiCodePage(unsigned page) {
  if (!hasTable(page)) return false;
  processAnsiCodePage.store(page);
  return true;
}

bool setThreadAnsiCodePage(unsigned page) {
  if (!hasTable(page)) return false;
  threadAnsiCodePage = page;
  return true;
}

}  // namespace posix

int multiByteToWideChar(unsigned codePage, unsigned flags, const char* text, int length,
                        char16_t* output, int outputSize) {
  const bool flagsValid = (flags & ~conversionFlag::precomposed) == 0;
  return convert(codePage, flagsValid, text, length, output, outputSize, toUnicode);
}

int wideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* text, int length,
                        char* output, int outputSize) {
  const bool flagsValid = (flags & ~conversionFlag::noBestFitChars) == 0;
  return convert(codePage, flagsValid, text, length, output, outputSize, fromUnicode);
}

}  // namespace platform
