// The application's own view of the diagnostic lines: every refusal, whole, without its line
// end, instead of the debugger output channel.
#include <gtest/gtest.h>

#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

class DiagnosticSinkTest : public PublicClassTest {
 protected:
  void SetUp() override {
    PublicClassTest::SetUp();
    ZeltInfodriver::setDiagnosticSink([this](const std::string& line) { lines.add(line); });
  }
  void TearDown() override {
    ZeltInfodriver::setDiagnosticSink(nullptr);
    PublicClassTest::TearDown();
  }

  EventLog lines;
};

TEST_F(DiagnosticSinkTest, ReceivesEveryRefusalLine) {
  struct Case {
    const char* name;
    void (*refused)(ZeltInfodriver&);
    std::string line;
  };
  const Case cases[] = {
      {"index 0", [](ZeltInfodriver& d) { d.setSlot(0, u"v"); },
       "ccInfodriver: Index Number of out range (less than 1)"},
      {"text of 256", [](ZeltInfodriver& d) { d.setSlotOnly(1, std::u16string(256, u'x')); },
       "ccInfodriver: Note: string exceeds maximum: " + std::string(256, 'x')},
      {"workstation 0", [](ZeltInfodriver& d) { d.clientMessage(0, 12, u"m", u"h", u"r"); },
       "ccInfodriver: Workstation number invalid (< 1): 0"},
      {"workstation 70000", [](ZeltInfodriver& d) { d.clientMessage(70000, 12, u"m", u"h", u"r"); },
       "ccInfodriver: Workstation number invalid (> MAX_WORKSTATIONS): 70000"},
      {"device 0", [](ZeltInfodriver& d) { d.clientMessage(7, 0, u"m", u"h", u"r"); },
       "ccInfodriver: Device Number of out range (less than 1)"},
      {"slot range ending at 0", [](ZeltInfodriver& d) { d.sendSlotRange(1, 0); },
       "ccInfodriver: Index Number of out range (less than 1)"},
  };
  for (const auto& [name, refused, line] : cases) {
    SCOPED_TRACE(name);
    ZeltInfodriver driver;
    lines.clear();
    refused(driver);
    EXPECT_EQ(lines.events(), Events{line});
  }
  EXPECT_EQ(debugLines.events(), Events{}) << "the sink takes the lines instead";
}

TEST_F(DiagnosticSinkTest, ReceivesTheHostWindowLineOfConnect) {
  host::HostEmulator host({12});
  ZeltInfodriver driver;
  ASSERT_FALSE(driver.connect(12));
  const auto events = lines.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("ccInfodriver: Handle for Infodriver 12 is 0x", 0), 0u) << events[0];
}

TEST_F(DiagnosticSinkTest, TakesTheProtocolTraceWhileThatHasNoSinkOfItsOwn) {
  host::HostEmulator host({12});
  ZeltInfodriver driver;
  ASSERT_FALSE(driver.connect(12, eIpcType::wm));
  lines.clear();
  ZeltInfodriver::setProtocolTrace(true);
  driver.setSlot(2, u"on");
  ZeltInfodriver::setProtocolTrace(false);
  EXPECT_EQ(lines.events(),
            Events{"ccInfodriver: sent IDRV_SET_SLOT wParam=0x2 lParam=0 text=\"on\""});
}

TEST_F(DiagnosticSinkTest, AnEmptySinkRemovesIt) {
  ZeltInfodriver driver;
  ZeltInfodriver::setDiagnosticSink(nullptr);
  platform::setDebugOutputSink([this](const std::string& line) { debugLines.add(line); });
  driver.setSlot(0, u"v");
  EXPECT_EQ(lines.events(), Events{});
  EXPECT_EQ(debugLines.events(), Events{"ccInfodriver: Index Number of out range (less than 1)\n"});
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
