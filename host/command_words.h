// The words of one command line, as the host and the console read them: each reader names what
// it wanted, so that a line that cannot be taken is refused with the reason a person can act on
// ("missing device", "\"abc\" is not a slot index", "unexpected \"6\" at the end").
#pragma once

#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>

namespace host {

// Why a command line was not taken. Thrown by the readers and turned into the line's rejection
// by whatever runs the command.
struct Rejection {
  std::string reason;
};

class CommandWords {
 public:
  explicit CommandWords(const std::string& line) : words_(line) {}

  std::string word(const std::string& what);
  // Decimal (010 is ten), or hexadecimal after 0x; `what` names it in the reason, e.g. "slot
  // index".
  long long number(const std::string& what);
  long long number(const std::string& what, long long lowest, long long highest);
  // A device number as the protocol carries it: 1 or more, within 32 bits signed.
  int device();
  std::string choice(const std::string& what, std::initializer_list<const char*> choices);
  // The rest of the line after the blank that ends the last word read, as it stands: a line or
  // value may begin with a blank of its own.
  std::string rest();
  // Refuses a word beyond those the command takes.
  void end();

 private:
  std::istringstream words_;
};

// Nothing unless the whole word is a number in CommandWords' forms.
std::optional<long long> numberIn(const std::string& word);
// The same forms as the bits of a 64-bit word, as a window handle or a message parameter is
// given: 0 to 2^64 - 1, or a negative number as its two's complement (-1 is every bit set).
std::optional<unsigned long long> bitsIn(const std::string& word);

}  // namespace host
