#include "command_words.h"

#include <charconv>
#include <climits>

namespace host {

namespace {

// Decimal digits, a leading 0 among them (people type 010 for ten, never for eight), or
// hexadecimal ones after 0x.
std::optional<unsigned long long> magnitudeIn(const std::string& digits) {
  const bool hexadecimal = digits.size() > 2 && digits[0] == '0' && (digits[1] | 0x20) == 'x';
  const auto* first = digits.data() + (hexadecimal ? 2 : 0);
  const auto* last = digits.data() + digits.size();
  unsigned long long magnitude = 0;
  const auto [end, error] = std::from_chars(first, last, magnitude, hexadecimal ? 16 : 10);
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return magnitude;
}

bool isNegative(const std::string& word) { return !word.empty() && word.front() == '-'; }

}  // namespace

std::optional<long long> numberIn(const std::string& word) {
  const bool negative = isNegative(word);
  const auto magnitude = magnitudeIn(word.substr(negative ? 1 : 0));
  const auto limit = static_cast<unsigned long long>(LLONG_MAX) + (negative ? 1 : 0);
  if (!magnitude || *magnitude > limit) return std::nullopt;
  return negative ? static_cast<long long>(0ULL - *magnitude) : static_cast<long long>(*magnitude);
}

std::optional<unsigned long long> bitsIn(const std::string& word) {
  if (isNegative(word)) {
    const auto value = numberIn(word);
    if (!value) return std::nullopt;
    return static_cast<unsigned long long>(*value);
  }
  return magnitudeIn(word);
}

std::string CommandWords::word(const std::string& what) {
  std::string word;
  if (!(words_ >> word)) throw Rejection{"missing " + what};
  return word;
}

long long CommandWords::number(const std::string& what) {
  const auto text = word(what);
  const auto value = numberIn(text);
  if (!value) throw Rejection{"\"" + text + "\" is not a " + what};
  return *value;
}

long long CommandWords::number(const std::string& what, long long lowest, long long highest) {
  const auto value = number(what);
  if (value < lowest || value > highest) {
    throw Rejection{what + " " + std::to_string(value) + " is out of range (" +
                    std::to_string(lowest) + " to " + std::to_string(highest) + ")"};
  }
  return value;
}

int CommandWords::device() { return static_cast<int>(number("device number", 1, INT_MAX)); }

std::string CommandWords::choice(const std::string& what,
                                 std::initializer_list<const char*> choices) {
  const auto given = word(what);
  std::string listed;
  std::size_t index = 0;
  for (const char* choice : choices) {
    if (given == choice) return given;
    const bool last = ++index == choices.size();
    listed += (index == 1 ? "" : last ? " or " : ", ") + std::string(choice);
  }
  throw Rejection{what + " must be " + listed + ", not \"" + given + "\""};
}

std::string CommandWords::rest() {
  std::string text;
  std::getline(words_, text);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

void CommandWords::end() {
  std::string extra;
  if (words_ >> extra) throw Rejection{"unexpected \"" + extra + "\" at the end"};
}

}  // namespace host
