// ANSI text and UTF-16 converted with the same conventions as the Windows calls, over the
// generated tables of the single-byte code pages and UTF-8. Windows would fall back on
// look-alike characters when the caller does not pass WC_NO_BEST_FIT_CHARS; there are no
// best-fit tables here, so every character a code page lacks becomes its default character
// '?' with or without that flag. MB_USEGLYPHCHARS is taken and changes nothing: code page 437
// has glyphs for its control bytes on Windows, which this stand-in does not give.
#include <atomic>
#include <cstring>
#include <string>

#include "conversion_output.h"
#include "platform.h"
#include "single_byte_conversion.h"
#include "stand_in.h"
#include "utf8_conversion.h"

namespace platform {
namespace {

using namespace conversionFlag;

constexpr unsigned oemUnitedStates = 437;

std::atomic<unsigned> processAnsiCodePage{codePage::westernEuropean};
thread_local unsigned threadAnsiCodePage = codePage::westernEuropean;

unsigned resolved(unsigned page) {
  if (page == codePage::processAnsi) return processAnsiCodePage.load();
  if (page == codePage::threadAnsi) return threadAnsiCodePage;
  if (page == codePage::oem) return oemUnitedStates;
  return page;
}

bool isAnsiCodePage(unsigned page) {
  return page == codePage::utf8 || (page != oemUnitedStates && posix::singleByteCodePage(page));
}

// UTF-8 takes only the flag that makes invalid input fail, as Windows documents.
bool multiByteFlagsValid(bool utf8, unsigned flags) {
  const unsigned accepted =
      utf8 ? errInvalidChars : precomposed | composite | useGlyphChars | errInvalidChars;
  return (flags & ~accepted) == 0;
}

bool wideCharFlagsValid(bool utf8, unsigned flags) {
  const unsigned accepted = utf8 ? errInvalidUnits : compositeCheck | noBestFitChars;
  return (flags & ~accepted) == 0;
}

std::size_t terminatedLength(const char* text) { return std::strlen(text); }
std::size_t terminatedLength(const char16_t* text) {
  return std::char_traits<char16_t>::length(text);
}

// The checks both directions share: a negative length counts up to and including the NUL, an
// output size of 0 asks for the size needed, and a call that cannot succeed gives 0.
template <typename Source, typename Target, typename Convert>
int convert(bool flagsValid, const Source* text, int length, Target* output, int outputSize,
            bool failOnInvalid, Convert convertText) {
  if (!flagsValid || !text || length == 0 || outputSize < 0 || (outputSize > 0 && !output)) {
    return 0;
  }
  const std::size_t count =
      length < 0 ? terminatedLength(text) + 1 : static_cast<std::size_t>(length);
  posix::ConversionOutput<Target> converted(output, outputSize);
  convertText(text, count, converted);
  return converted.result(failOnInvalid);
}

}  // namespace

namespace posix {

bool setProcessAnsiCodePage(unsigned page) {
  if (!isAnsiCodePage(page)) return false;
  processAnsiCodePage.store(page);
  return true;
}

bool setThreadAnsiCodePage(unsigned page) {
  if (!isAnsiCodePage(page)) return false;
  threadAnsiCodePage = page;
  return true;
}

}  // namespace posix

int multiByteToWideChar(unsigned codePage, unsigned flags, const char* text, int length,
                        char16_t* output, int outputSize) {
  const unsigned page = resolved(codePage);
  const bool utf8 = page == codePage::utf8;
  const auto* table = posix::singleByteCodePage(page);
  if (!utf8 && !table) return 0;
  const bool decompose = (flags & composite) != 0;
  return convert(multiByteFlagsValid(utf8, flags), text, length, output, outputSize,
                 (flags & errInvalidChars) != 0,
                 [&](const char* input, std::size_t count, auto& converted) {
                   if (utf8) {
                     posix::utf8ToUnicode(input, count, converted);
                   } else {
                     posix::singleByteToUnicode(*table, decompose, input, count, converted);
                   }
                 });
}

int wideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* text, int length,
                        char* output, int outputSize) {
  const unsigned page = resolved(codePage);
  const bool utf8 = page == codePage::utf8;
  const auto* table = posix::singleByteCodePage(page);
  if (!utf8 && !table) return 0;
  const bool compose = (flags & compositeCheck) != 0;
  return convert(wideCharFlagsValid(utf8, flags), text, length, output, outputSize,
                 (flags & errInvalidUnits) != 0,
                 [&](const char16_t* input, std::size_t count, auto& converted) {
                   if (utf8) {
                     posix::unicodeToUtf8(input, count, converted);
                   } else {
                     posix::unicodeToSingleByte(*table, compose, input, count, converted);
                   }
                 });
}

}  // namespace platform
