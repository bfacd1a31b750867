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

  // A token starts wherever a character follows one that was overwritten. The text holds no NUL
  // of its own before its end, so a NUL behind a position always marks a separator or a quote.
  tokens[0] = copy;
  std::int32_t last = 0;
  bool insideQuote = false;
  for (std::size_t i = 0; i < length; ++i) {
    char& c = copy[i];
    bool starts = false;
    if (c == quote) {
      c = '\0';
      // Closing an empty pair: the token starts at the closing quote and so is empty.
      starts = insideQuote && copy[i - 1] == '\0';
      insideQuote = !insideQuote;
    } else if (c == ' ' && !insideQuote) {
      c = '\0';
    } else {
      starts = i > 0 && copy[i - 1] == '\0';
    }
    if (!starts) continue;
    if (last == maxTokens - 1) break;
    tokens[static_cast<std::size_t>(++last)] = copy + i;
  }
  tokenCount = last + 1;
}
