#include "ansi_code_page_choice.h"

#include <windows.h>

#include "platform.h"

namespace support::testing {
namespace {

// A locale whose ANSI code page each is; no locale has 437 or UTF-8 as its own.
LCID localeOf(unsigned codePage) {
  switch (codePage) {
    case 1250:
      return MAKELCID(MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT), SORT_DEFAULT);
    case 1251:
      return MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT);
    case 1252:
      return MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
    default:
      return 0;
  }
}

}  // namespace

// The locale is saved in the place of the thread's code page.
AnsiCodePageChoice::AnsiCodePageChoice(unsigned codePage)
    : codePage_(codePage), savedThread_(GetThreadLocale()), savedProcess_(GetACP()) {
  if (const auto locale = localeOf(codePage)) SetThreadLocale(locale);
}

AnsiCodePageChoice::~AnsiCodePageChoice() { SetThreadLocale(savedThread_); }

bool AnsiCodePageChoice::thread() const {
  return platform::codePageNumber(platform::codePage::threadAnsi) == codePage_;
}

bool AnsiCodePageChoice::process() const { return GetACP() == codePage_; }

}  // namespace support::testing
