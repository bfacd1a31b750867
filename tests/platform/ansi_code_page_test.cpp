#include <gtest/gtest.h>

#include <initializer_list>
#include <thread>

#include "platform.h"
#include "posix/stand_in.h"

namespace platform::posix {
namespace {

// Only code pages that have a table can be chosen; refusing one leaves the choice as it was.
TEST(AnsiCodePageTest, OnlyCodePagesWithATableCanBeChosen) {
  for (const auto set : {setProcessAnsiCodePage, setThreadAnsiCodePage}) {
    EXPECT_TRUE(set(codePage::westernEuropean));
    for (const unsigned page : {codePage::processAnsi, codePage::threadAnsi, 1250u, 65001u}) {
      EXPECT_FALSE(set(page)) << page;
    }
  }
  for (const unsigned page : {codePage::processAnsi, codePage::threadAnsi}) {
    char16_t euro = 0;
    EXPECT_EQ(multiByteToWideChar(page, 0, "\x80", 1, &euro, 1), 1) << page;
    EXPECT_EQ(euro, u'\u20AC') << page;
  }
}

// The thread's ANSI code page is the thread's own: another thread starts with 1252.
TEST(AnsiCodePageTest, EveryThreadStartsWithWesternEuropean) {
  char16_t euro = 0;
  int converted = 0;
  std::thread([&] {
    converted = multiByteToWideChar(codePage::threadAnsi, 0, "\x80", 1, &euro, 1);
  }).join();
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(euro, u'\u20AC');
}

}  // namespace
}  // namespace platform::posix
