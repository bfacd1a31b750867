// Any bytes as the text and any character as the quote: the tokenizer must keep its invariants
// and touch nothing outside the text it was given and the copy it made.
//
// Input: the first byte is the quote character, the rest is the text, which ends at the first
// NUL as a C string would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decodeZELTString.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Every token lies inside the copy, after the one before it, and ends before the copy does;
// every entry past the last token is the empty text.
void checkInvariants(const decodeZELTString& decoded, std::size_t length) {
  require(decoded.tokenCount >= 0 && decoded.tokenCount <= decodeZELTString::maxTokens);
  require((decoded.tokenCount == 0) == (decoded.buffer == nullptr));
  const char* const copy = decoded.buffer.get();
  const char* previous = nullptr;
  for (std::int32_t i = 0; i < decoded.tokenCount; ++i) {
    const char* token = decoded.tokens[static_cast<std::size_t>(i)];
    require(token >= copy && token < copy + length + 1);
    require(previous == nullptr || token > previous);
    require(std::memchr(token, '\0', static_cast<std::size_t>(copy + length + 1 - token)));
    previous = token;
  }
  for (auto i = decoded.tokenCount; i < decodeZELTString::maxTokens; ++i) {
    require(decoded.tokens[static_cast<std::size_t>(i)][0] == '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto quote = static_cast<char>(data[0]);
  // An array of exactly the text and its NUL, so that the sanitizer sees any read past them.
  const std::size_t textSize = size - 1;
  const auto text = std::make_unique<char[]>(textSize + 1);
  std::memcpy(text.get(), data + 1, textSize);
  text[textSize] = '\0';
  const decodeZELTString decoded(text.get(), quote);
  checkInvariants(decoded, std::strlen(text.get()));
  return 0;
}
