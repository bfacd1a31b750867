#include "utf8_conversion.h"

namespace platform::posix {
namespace {

constexpr char16_t replacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// What a lead byte starts: how many continuation bytes follow, and the range the first of them
// must lie in, which rules out overlong forms, surrogates and values past U+10FFFF.
struct Lead {
  unsigned continuations;
  unsigned char secondLow;
  unsigned char secondHigh;
};

Lead leadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

void putCodePoint(char32_t codePoint, bool endsInput, ConversionOutput<char16_t>& output) {
  if (codePoint < 0x10000) {
    output.put({static_cast<char16_t>(codePoint)});
    return;
  }
  const char32_t offset = codePoint - 0x10000;
  const auto high = static_cast<char16_t>(0xD800 + (offset >> 10));
  const auto low = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  output.putPair(high, low, endsInput);
}

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Decodes the sequence at text[index]; returns how many bytes it took, at least one.
std::size_t decodeOne(const unsigned char* text, std::size_t index, std::size_t length,
                      ConversionOutput<char16_t>& output) {
  const unsigned char first = text[index];
  if (first < 0x80) {
    output.put({first});
    return 1;
  }
  const Lead lead = leadOf(first);
  char32_t codePoint = first & (0x3F >> lead.continuations);
  std::size_t taken = 1;
  for (; taken <= lead.continuations; ++taken) {
    if (index + taken == length) break;
    const unsigned char next = text[index + taken];
    if (taken == 1 && (next < lead.secondLow || next > lead.secondHigh)) {
      // An overlong form, an encoded surrogate or a value past U+10FFFF: Windows replaces the
      // lead byte together with that second byte, and goes on at the third.
      if (isContinuation(next)) ++taken;
      break;
    }
    if (!isContinuation(next)) break;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (lead.continuations == 0 || taken <= lead.continuations) {
    output.put({replacement});
    output.markInvalid();
    return taken;
  }
  putCodePoint(codePoint, index + taken == length, output);
  return taken;
}

void putUtf8(char32_t codePoint, ConversionOutput<char>& output) {
  const auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (codePoint < 0x80) {
    output.put({byte(codePoint)});
  } else if (codePoint < 0x800) {
    output.put({byte(0xC0 | (codePoint >> 6)), byte(0x80 | (codePoint & 0x3F))});
  } else if (codePoint < 0x10000) {
    output.put({byte(0xE0 | (codePoint >> 12)), byte(0x80 | ((codePoint >> 6) & 0x3F)),
                byte(0x80 | (codePoint & 0x3F))});
  } else {
    output.put({byte(0xF0 | (codePoint >> 18)), byte(0x80 | ((codePoint >> 12) & 0x3F)),
                byte(0x80 | ((codePoint >> 6) & 0x3F)), byte(0x80 | (codePoint & 0x3F))});
  }
}

}  // namespace

void utf8ToUnicode(const char* text, std::size_t length, ConversionOutput<char16_t>& output) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t index = 0; index < length;) index += decodeOne(bytes, index, length, output);
}

void unicodeToUtf8(const char16_t* text, std::size_t length, ConversionOutput<char>& output) {
  for (std::size_t index = 0; index < length; ++index) {
    const char16_t unit = text[index];
    if (isHighSurrogate(unit) && index + 1 < length && isLowSurrogate(text[index + 1])) {
      putUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[++index] - 0xDC00), output);
    } else if (isSurrogate(unit)) {
      putUtf8(replacement, output);
      output.markInvalid();
    } else {
      putUtf8(unit, output);
    }
  }
}

}  // namespace platform::posix
