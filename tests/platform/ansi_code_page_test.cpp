#include <gtest/gtest.h>

#include <initializer_list>
#include <thread>

#include "platform.h"
#include "posix/stand_in.h"

namespace platform::posix {
namespace {

// The first character of code page 1251's upper half, and its byte in each ANSI code page.
constexpr char16_t cyrillicA = u'\u0410';

char16_t unitOf(unsigned page, const char* byte) {
  char16_t unit = 0;
  return multiByteToWideChar(page, 0, byte, 1, &unit, 1) == 1 ? unit : 0;
}

// Each Windows ANSI code page can be chosen, and CP_ACP and CP_THREAD_ACP then convert by it.
// The OEM code page and the selectors themselves are not ANSI code pages; refusing one leaves
// the choice as it was.
TEST(AnsiCodePageTest, EveryAnsiCodePageCanBeChosen) {
  const struct {
    unsigned page;
    bool (*set)(unsigned);
  } selectors[] = {{codePage::processAnsi, setProcessAnsiCodePage},
                   {codePage::threadAnsi, setThreadAnsiCodePage}};
  for (const auto& selector : selectors) {
    SCOPED_TRACE(selector.page);
    ASSERT_TRUE(selector.set(codePage::cyrillic));
    EXPECT_EQ(unitOf(selector.page, "\xC0"), cyrillicA);
    for (const unsigned page :
         {codePage::processAnsi, codePage::threadAnsi, codePage::oem, 437u, 12345u}) {
      EXPECT_FALSE(selector.set(page)) << page;
    }
    EXPECT_EQ(unitOf(selector.page, "\xC0"), cyrillicA);
    ASSERT_TRUE(selector.set(codePage::utf8));
    EXPECT_EQ(unitOf(selector.page, "\xC0"), u'\uFFFD');
    ASSERT_TRUE(selector.set(codePage::centralEuropean));
    EXPECT_EQ(unitOf(selector.page, "\xC0"), u'\u0154');
    ASSERT_TRUE(selector.set(codePage::westernEuropean));
    EXPECT_EQ(unitOf(selector.page, "\xC0"), u'\u00C0');
  }
}

// The thread's ANSI code page is the thread's own: another thread starts with 1252.
TEST(AnsiCodePageTest, EveryThreadStartsWithWesternEuropean) {
  ASSERT_TRUE(setThreadAnsiCodePage(codePage::cyrillic));
  char16_t unit = 0;
  std::thread([&] { unit = unitOf(codePage::threadAnsi, "\xC0"); }).join();
  EXPECT_EQ(unit, u'\u00C0');
  EXPECT_EQ(unitOf(codePage::threadAnsi, "\xC0"), cyrillicA);
  ASSERT_TRUE(setThreadAnsiCodePage(codePage::westernEuropean));
}

}  // namespace
}  // namespace platform::posix
