#include "decodeZELTString.h"

#include <cstring>

namespace {

constexpr char emptyText[] = "";

}  // namespace

decodeZELTString::decodeZELTString(const char* text, char quote) : quote(quote) { tokenize(text); }

decodeZELTString::~decodeZELTString() = default;

void decodeZELTString::tokenize(const char* text) {
  tokens.fill(emptyText);
  tokenCount = 0;
  if (!text || *text == '\0') return;
  const auto length = std::strlen(text);
  buffer.reset(new char[length + 1]);
  std::memcpy(buffer.get(), text, length + 1);
  char* const copy = buffer.get();
  char* const end = copy + length;

  // A token starts wherever a character follows one that was overwritten.
  tokens[0] = copy;
  std::int32_t last = 0;
  const auto start = [&](char* at) {
    if (last == maxTokens - 1) return false;
    tokens[static_cast<std::size_t>(++last)] = at;
    return true;
  };
  // A copy the compiler need not read again after each write to the buffer.
  const char quoteCharacter = quote;
  char* at = copy;
  bool afterOverwritten = false;
  while (at < end) {
    if (*at == quoteCharacter) {
      *at++ = '\0';
      if (at == end) break;
      // Inside the quote only its first character can start a token, and only the closing quote
      // ends it, so the search for that quote is all the work there is.
      auto* closing =
          static_cast<char*>(std::memchr(at, quoteCharacter, static_cast<std::size_t>(end - at)));
      if (!closing) closing = end;
      // An empty pair: the token starts at the closing quote and so is empty.
      if (!start(at)) break;
      if (closing == end) break;
      *closing = '\0';
      at = closing + 1;
      afterOverwritten = true;
    } else if (*at == ' ') {
      *at++ = '\0';
      afterOverwritten = true;
    } else {
      if (afterOverwritten && !start(at)) break;
      afterOverwritten = false;
      // The rest of an unquoted token starts nothing.
      do {
        ++at;
      } while (at < end && *at != quoteCharacter && *at != ' ');
    }
  }
  tokenCount = last + 1;
}
