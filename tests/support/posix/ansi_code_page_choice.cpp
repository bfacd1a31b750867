#include "ansi_code_page_choice.h"

#include "platform.h"
#include "posix/stand_in.h"

namespace support::testing {

AnsiCodePageChoice::AnsiCodePageChoice(unsigned codePage)
    : codePage_(codePage),
      savedThread_(platform::codePageNumber(platform::codePage::threadAnsi)),
      savedProcess_(platform::codePageNumber(platform::codePage::processAnsi)) {
  platform::posix::setThreadAnsiCodePage(codePage);
  platform::posix::setProcessAnsiCodePage(codePage);
}

AnsiCodePageChoice::~AnsiCodePageChoice() {
  platform::posix::setThreadAnsiCodePage(savedThread_);
  platform::posix::setProcessAnsiCodePage(savedProcess_);
}

bool AnsiCodePageChoice::thread() const {
  return platform::codePageNumber(platform::codePage::threadAnsi) == codePage_;
}

bool AnsiCodePageChoice::process() const {
  return platform::codePageNumber(platform::codePage::processAnsi) == codePage_;
}

}  // namespace support::testing
