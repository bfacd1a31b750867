// Splits one line of 8-bit text into tokens at blanks, where a stretch between two quote
// characters is one token that may hold blanks. The line is copied once; the tokens point into
// that copy and stay valid as long as the object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class decodeZELTString {
 public:
  static constexpr std::int32_t maxTokens = 32;

  // The text may be null. Only a blank (0x20) separates; there is no escape, and a quote that
  // is never closed runs to the end of the text. Tokens past the 32nd are dropped.
  decodeZELTString(const char* text, char quote);
  virtual ~decodeZELTString();
  decodeZELTString(const decodeZELTString&) = delete;
  decodeZELTString& operator=(const decodeZELTString&) = delete;

  // Entries from tokenCount on point to an empty text, never to a stale or invalid place.
  std::array<const char*, maxTokens> tokens;
  std::int32_t tokenCount = 0;
  // The copy of the text, with each separating blank and each quote character overwritten by a
  // NUL, so that every token ends at one; null for a null or empty text.
  std::unique_ptr<char[]> buffer;
  char quote;

 private:
  void tokenize(const char* text);
};
