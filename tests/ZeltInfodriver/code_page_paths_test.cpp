// Every text path of the public class in each ANSI code page it may meet, UTF-8 among them:
// the texts given to the library in the thread's code page, those of events from the process's,
// with no look-alike for a character a single-byte code page lacks.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "ansi_code_page_choice.h"
#include "host_messages.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

using namespace hostlink;

void dispatchPosted() {
  platform::Message message;
  while (platform::peekMessage(message, true)) platform::dispatchMessage(message);
}

struct CodePageCase {
  unsigned codePage;
  // Characters the code page has, and their bytes in it.
  std::u16string text;
  std::string bytes;
  // What a character it lacks (U+0D9A), and one that has a look-alike in it, become.
  std::u16string missing;
  std::string missingBytes;
};

void PrintTo(const CodePageCase& c, std::ostream* out) { *out << "code page " << c.codePage; }

// U+0100 has the look-alike 'A' in the single-byte code pages; U+0D9A is in none of them.
const CodePageCase cases[] = {
    {1250, u"\u0141\u00F3d\u017A",
     "\xA3\xF3"
     "d\x9F",
     u"\u0100\u0D9A", "??"},
    {1251, u"\u0416\u0451 \u2116", "\xC6\xB8 \xB9", u"\u0100\u0D9A", "??"},
    {1252, u"caf\u00E9 \u20AC", "caf\xE9 \x80", u"\u0100\u0D9A", "??"},
    {437, u"\u00E9\u2591\u03C0", "\x82\xB0\xE3", u"\u0100\u0D9A", "??"},
    {65001, u"\u20AC\u0416\U0001F600", "\xE2\x82\xAC\xD0\x96\xF0\x9F\x98\x80", u"\u0100\u0D9A",
     "\xC4\x80\xE0\xB6\x9A"},
};

// Workstation 7 and a driver of device 12 on a host on this thread, by the interface library.
class CodePagePathsTest : public PublicClassTest,
                          public ::testing::WithParamInterface<CodePageCase> {
 protected:
  CodePagePathsTest() {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
  }
  void SetUp() override {
    PublicClassTest::SetUp();
    driver.emplace();
    recorder.addTo(*driver);
    ASSERT_FALSE(driver->connect(12));
    clientWindow = host.registration(12)->clientWindow;
    log.clear();
  }
  void TearDown() override {
    driver.reset();
    PublicClassTest::TearDown();
  }
  std::string shownAll() const { return shown(GetParam().text + GetParam().missing); }

  support::testing::AnsiCodePageChoice codePages{GetParam().codePage};
  host::HostEmulator host{{12}, host::Answers{.maxIndexes = 4096}};
  std::optional<ZeltInfodriver> driver;
  platform::WindowHandle clientWindow = nullptr;
};

TEST_P(CodePagePathsTest, TextsGivenToTheLibrary) {
  if (!codePages.thread()) {
    GTEST_SKIP() << "this target cannot make " << GetParam().codePage
                 << " a thread's ANSI code page";
  }
  const auto& c = GetParam();
  const auto all = c.text + c.missing;
  const auto allBytes = c.bytes + c.missingBytes;
  EXPECT_FALSE(driver->setSlot(1, all));
  EXPECT_EQ(host.slots().value(12, 1), std::optional<std::string>(allBytes));
  EXPECT_FALSE(driver->setSlotOnly(2, all));
  EXPECT_EQ(host.slots().value(12, 2), std::optional<std::string>(allBytes));
  bool updated = false;
  EXPECT_FALSE(driver->updateSlot(3, all, updated));
  EXPECT_TRUE(updated);
  EXPECT_EQ(host.slots().value(12, 3), std::optional<std::string>(allBytes));
  EXPECT_FALSE(driver->updateSlot(3, all, updated));
  EXPECT_FALSE(updated) << "the value read back equals the one given";
  host.slots().set(12, 4, c.bytes);
  std::u16string value;
  EXPECT_FALSE(driver->slot(4, value));
  EXPECT_EQ(shown(value), shown(c.text));
  host.trace().clear();
  driver->clientMessage(3, 12, all, u"h", u"r");
  std::optional<std::string> line;
  for (const auto& entry : host.trace().entries()) {
    if (entry.id == IDRV_CLIENT_MESSAGE_OUT) line = entry.text;
  }
  EXPECT_EQ(line, std::optional<std::string>("NS 12 7 '" + allBytes + "' 3 h r"));
}

TEST_P(CodePagePathsTest, TextsOfEvents) {
  if (!codePages.process()) {
    GTEST_SKIP() << "this target cannot make " << GetParam().codePage
                 << " the process's ANSI code page here (under Wine it follows LC_ALL)";
  }
  const auto& c = GetParam();
  host.sendThroughInterface(clientWindow, IDRV_SLOT_REQUEST, 5, c.bytes);
  host.sendThroughInterface(clientWindow, IDRV_CLIENT_MESSAGE_IN, 0,
                            "NS 12 7 '" + c.bytes + "' 3 h r");
  dispatchPosted();
  EXPECT_EQ(log.events(), (Events{"SlotRequestEvent 12 5 '" + shown(c.text) + "'",
                                  "ClientMessageEvent 3 12 '" + shown(c.text) + "' 'h' 'r'"}));
}

// The code page a choice reports is the one the conversions then use.
TEST(AnsiCodePageChoiceTest, TheReportedCodePageIsTheOneConvertedBy) {
  const support::testing::AnsiCodePageChoice cyrillic(1251);
  ASSERT_TRUE(cyrillic.thread());
  EXPECT_EQ(platform::codePageNumber(platform::codePage::threadAnsi), 1251u);
  char byte = 0;
  const char16_t zhe = u'\u0416';
  EXPECT_EQ(platform::wideCharToMultiByte(platform::codePage::threadAnsi, 0, &zhe, 1, &byte, 1), 1);
  EXPECT_EQ(byte, '\xC6');
  EXPECT_EQ(platform::codePageNumber(1250), 1250u);
}

INSTANTIATE_TEST_SUITE_P(AnsiCodePages, CodePagePathsTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::to_string(info.param.codePage); });

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
