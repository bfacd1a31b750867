// ANSI text and UTF-16 converted with the same conventions as the Windows calls, over the
// generated tables of the single-byte code pages and UTF-8. Windows would fall back on
// look-alike characters when the caller does not pass WC_NO_BEST_FIT_CHARS; there are no
// best-fit tables here, so every character a code page lacks becomes its default character
// '?' with or without that flag. MB_USEGLYPHCHARS is taken and changes nothing: code page 437
// has glyphs for its control bytes on Windows, which this stand-in does not give.
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "ascii_runs.h"
#include "code_page_1252.h"
#include "conversion_output.h"
#include "platform.h"
#include "single_byte_conversion.h"
#include "stand_in.h"
#include "utf8_conversion.h"

namespace platform {
namespace {

using namespace conversionFlag;

constexpr unsigned oemUnitedStates = 437;

// What a code page converts by: UTF-8, a single-byte table, or nothing it knows.
struct Converter {
  bool utf8;
  const codePageTables::SingleByteCodePage* table;
  // Whether a text of ASCII converts unit for byte: UTF-8 and most single-byte pages.
  bool asciiFirst;

  unsigned number() const { return utf8 ? codePage::utf8 : table->number; }
};

std::optional<Converter> converterOfNumber(unsigned page) {
  if (page == codePage::utf8) return Converter{true, nullptr, true};
  const auto* table = posix::singleByteCodePage(page);
  if (!table) return std::nullopt;
  return Converter{false, table, posix::firstHalfIsAscii(*table)};
}

std::atomic<unsigned> processAnsiCodePage{codePage::westernEuropean};
// Kept found: the thread's own code page is what the public class converts every text with, and
// finding it again would cost a search of the tables on each call.
constinit thread_local Converter threadAnsiConverter{
    false, &codePageTables::codePage1252, posix::firstHalfIsAscii(codePageTables::codePage1252)};

unsigned resolved(unsigned page) {
  if (page == codePage::processAnsi) return processAnsiCodePage.load();
  if (page == codePage::threadAnsi) return threadAnsiConverter.number();
  if (page == codePage::oem) return oemUnitedStates;
  return page;
}

bool isAnsiCodePage(unsigned page) {
  return page == codePage::utf8 || (page != oemUnitedStates && posix::singleByteCodePage(page));
}

// UTF-8 takes only the flag that makes invalid input fail, as Windows documents.
bool multiByteFlagsValid(const Converter& converter, unsigned flags) {
  const unsigned accepted =
      converter.utf8 ? errInvalidChars : precomposed | composite | useGlyphChars | errInvalidChars;
  return (flags & ~accepted) == 0;
}

bool wideCharFlagsValid(const Converter& converter, unsigned flags) {
  const unsigned accepted = converter.utf8 ? errInvalidUnits : compositeCheck | noBestFitChars;
  return (flags & ~accepted) == 0;
}

std::size_t terminatedLength(const char* text) { return std::strlen(text); }
std::size_t terminatedLength(const char16_t* text) {
  return std::char_traits<char16_t>::length(text);
}

// A text that is ASCII all through, into a page where ASCII converts unit for byte and a buffer
// that holds it: no flag changes such a text (nothing in it composes, decomposes or is invalid),
// so it is sized and copied in one pass; true when it was. Anything else, the whole conversion
// takes again. In line: for the short texts that are most of them, a call costs as much again.
[[gnu::always_inline]] inline bool copiedAsAscii(const Converter& converter, const char16_t* text,
                                                 int length, char* output, int outputSize) {
  if (!converter.asciiFirst || !text || length <= 0 || !output || outputSize < length) {
    return false;
  }
  const auto count = static_cast<std::size_t>(length);
  return posix::narrowAsciiPrefix(text, count, output) == count;
}

[[gnu::always_inline]] inline bool copiedAsAscii(const Converter& converter, const char* text,
                                                 int length, char16_t* output, int outputSize) {
  if (!converter.asciiFirst || !text || length <= 0 || !output || outputSize < length) {
    return false;
  }
  const auto count = static_cast<std::size_t>(length);
  return posix::widenAsciiPrefix(text, count, output) == count;
}

// The checks both directions share: a negative length counts up to and including the NUL, an
// output size of 0 asks for the size needed, and a call that cannot succeed gives 0.
template <typename Source, typename Target, typename Convert>
int convert(const Source* text, int length, Target* output, int outputSize, bool failOnInvalid,
            Convert convertText) {
  if (!text || length == 0 || outputSize < 0 || (outputSize > 0 && !output)) return 0;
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
  threadAnsiConverter = *converterOfNumber(page);
  return true;
}

}  // namespace posix

namespace {

// The conversions of any text, apart from the calls themselves so that these, in the common case
// of a text of ASCII, do no more than that case needs.
[[gnu::noinline]] int multiByteToWideCharWhole(const Converter& converter, unsigned flags,
                                               const char* text, int length, char16_t* output,
                                               int outputSize) {
  const bool decompose = (flags & composite) != 0;
  return convert(text, length, output, outputSize, (flags & errInvalidChars) != 0,
                 [&](const char* input, std::size_t count, auto& converted) {
                   if (converter.utf8) {
                     posix::utf8ToUnicode(input, count, converted);
                   } else {
                     posix::singleByteToUnicode(*converter.table, decompose, input, count,
                                                converted);
                   }
                 });
}

[[gnu::noinline]] int wideCharToMultiByteWhole(const Converter& converter, unsigned flags,
                                               const char16_t* text, int length, char* output,
                                               int outputSize) {
  const bool compose = (flags & compositeCheck) != 0;
  return convert(text, length, output, outputSize, (flags & errInvalidUnits) != 0,
                 [&](const char16_t* input, std::size_t count, auto& converted) {
                   if (converter.utf8) {
                     posix::unicodeToUtf8(input, count, converted);
                   } else {
                     posix::unicodeToSingleByte(*converter.table, compose, input, count, converted);
                   }
                 });
}

}  // namespace

namespace {

// Any call but the thread's code page with a text of ASCII: the converter found, the flags
// checked, and a text of ASCII tried once, then the whole conversion. Apart from the calls
// themselves, so that the common case saves no register and copies no converter.
template <typename Source, typename Target, typename FlagsValid, typename Whole>
[[gnu::always_inline]] inline int convertAnyText(unsigned codePage, unsigned flags,
                                                 const Source* text, int length, Target* output,
                                                 int outputSize, FlagsValid flagsValid,
                                                 Whole whole) {
  const bool threadPage = codePage == codePage::threadAnsi;
  const auto converter = threadPage ? threadAnsiConverter : converterOfNumber(resolved(codePage));
  if (!converter || !flagsValid(*converter, flags)) return 0;
  // The call has tried the thread's code page with ASCII already.
  if (!threadPage && copiedAsAscii(*converter, text, length, output, outputSize)) return length;
  return whole(*converter, flags, text, length, output, outputSize);
}

[[gnu::noinline]] int multiByteToWideCharAnyText(unsigned codePage, unsigned flags,
                                                 const char* text, int length, char16_t* output,
                                                 int outputSize) {
  return convertAnyText(codePage, flags, text, length, output, outputSize, multiByteFlagsValid,
                        multiByteToWideCharWhole);
}

[[gnu::noinline]] int wideCharToMultiByteAnyText(unsigned codePage, unsigned flags,
                                                 const char16_t* text, int length, char* output,
                                                 int outputSize) {
  return convertAnyText(codePage, flags, text, length, output, outputSize, wideCharFlagsValid,
                        wideCharToMultiByteWhole);
}

}  // namespace

// The public class converts nearly every text by the thread's code page, and nearly every text
// is ASCII: that case reads the converter where it is kept and is done in one pass.
int multiByteToWideChar(unsigned codePage, unsigned flags, const char* text, int length,
                        char16_t* output, int outputSize) {
  if (codePage == codePage::threadAnsi && multiByteFlagsValid(threadAnsiConverter, flags) &&
      copiedAsAscii(threadAnsiConverter, text, length, output, outputSize)) {
    return length;
  }
  return multiByteToWideCharAnyText(codePage, flags, text, length, output, outputSize);
}

int wideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* text, int length,
                        char* output, int outputSize) {
  if (codePage == codePage::threadAnsi && wideCharFlagsValid(threadAnsiConverter, flags) &&
      copiedAsAscii(threadAnsiConverter, text, length, output, outputSize)) {
    return length;
  }
  return wideCharToMultiByteAnyText(codePage, flags, text, length, output, outputSize);
}

unsigned codePageNumber(unsigned codePage) { return resolved(codePage); }

}  // namespace platform
