// The protocol trace an application switches on: every message to and from the host, by name.
#include <gtest/gtest.h>

#include "host_libraries.h"
#include "host_messages.h"
#include "public_fixture.h"

namespace ZeltInfodriverLibrary::testing {
namespace {

class ProtocolTraceTest : public PublicClassTest {
 protected:
  void TearDown() override {
    ZeltInfodriver::setProtocolTrace(false);
    ZeltInfodriver::setProtocolTraceSink(nullptr);
    PublicClassTest::TearDown();
  }
  // A connection, a slot published and read, a slot request from the host, a disconnect.
  void exchange() {
    host::HostEmulator host({12}, host::Answers{.maxIndexes = 100});
    ZeltInfodriver driver;
    driver.connect(12, eIpcType::wm);
    driver.setSlot(5, u"on", true);
    std::u16string value;
    driver.slot(5, value);
    host.sendByCopyData(host.registration(12)->clientWindow, hostlink::IDRV_SLOT_REQUEST, 6,
                        "asked");
    driver.disconnect();
  }

  EventLog lines;
};

TEST_F(ProtocolTraceTest, OffByDefault) {
  ZeltInfodriver::setProtocolTraceSink([this](const std::string& line) { lines.add(line); });
  exchange();
  EXPECT_EQ(lines.events(), Events{});
}

TEST_F(ProtocolTraceTest, EveryMessageToAndFromTheHostByName) {
  ZeltInfodriver::setProtocolTraceSink([this](const std::string& line) { lines.add(line); });
  ZeltInfodriver::setProtocolTrace(true);
  exchange();
  const auto events = lines.events();
  ASSERT_EQ(events.size(), 10u) << ::testing::PrintToString(events);
  EXPECT_EQ(events[0].rfind("ccInfodriver: sent IDRV_REGISTER_WM wParam=0x", 0), 0u);
  EXPECT_EQ(Events(events.begin() + 1, events.end()),
            (Events{"ccInfodriver: sent IDRV_GET_MAX_DEVICES wParam=0x0 lParam=0",
                    "ccInfodriver: sent IDRV_GET_MAX_INDEXES wParam=0x0 lParam=0",
                    "ccInfodriver: sent IDRV_GET_MAX_SOURCES wParam=0x0 lParam=0",
                    "ccInfodriver: sent IDRV_GET_MAX_DATABASES wParam=0x0 lParam=0",
                    "ccInfodriver: sent IDRV_GET_REDUNDANCY wParam=0x0 lParam=0",
                    "ccInfodriver: sent IDRV_SET_SLOT wParam=0x8005 lParam=0 text=\"on\"",
                    "ccInfodriver: sent IDRV_GET_SLOT wParam=0x5 lParam=0 text=\"\"",
                    "ccInfodriver: received IDRV_SLOT_REQUEST wParam=0x6 lParam=0 text=\"asked\"",
                    "ccInfodriver: sent IDRV_UNREGISTER wParam=0x0 lParam=12"}))
      << ::testing::PrintToString(events);
}

// Without a sink the lines go to the debugger output channel, each ending its line.
TEST_F(ProtocolTraceTest, ToTheDebuggerOutputWithoutASink) {
  host::HostEmulator host({12});
  ZeltInfodriver driver;
  ASSERT_FALSE(driver.connect(12, eIpcType::wm));
  debugLines.clear();
  ZeltInfodriver::setProtocolTrace(true);
  driver.setSlot(1, u"x");
  ZeltInfodriver::setProtocolTrace(false);
  driver.setSlot(1, u"y");
  EXPECT_EQ(debugLines.events(),
            Events{"ccInfodriver: sent IDRV_SET_SLOT wParam=0x1 lParam=0 text=\"x\"\n"});
}

// The protocol lets a client without the locator (or its export) broadcast its registration,
// and a client no host answers give up, with no word on the diagnostic channel; the trace is
// where a developer sees why.
TEST_F(ProtocolTraceTest, SaysWhyNoHostWasFound) {
  struct Case {
    const char* name;
    host::LocatorVariant locator;
    std::uint32_t device;
    Events notes;
  };
  const std::string broadcast = "; the registration is broadcast";
  // The file looked for on this platform: tramlox.dll, or on Linux libtramlox.so.
  const auto locatorFile = platform::moduleFileName(hostlink::locatorLibraryName);
  for (const auto& [name, locator, device, notes] :
       {Case{"locator missing",
             host::LocatorVariant::missing,
             12,
             {"ccInfodriver: no host-locator library " + locatorFile + broadcast,
              "ccInfodriver: no host serves device 12"}},
        Case{"export missing",
             host::LocatorVariant::withoutExport,
             12,
             {"ccInfodriver: " + locatorFile + " has no export infoHwnd" + broadcast,
              "ccInfodriver: no host serves device 12"}},
        Case{"device unknown",
             host::LocatorVariant::present,
             99,
             {"ccInfodriver: no host serves device 99"}}}) {
    SCOPED_TRACE(name);
    host::HostEmulator host({12});
    ZeltInfodriver driver;
    host::useLocator(locator);
    lines.clear();
    ZeltInfodriver::setProtocolTraceSink([this](const std::string& line) { lines.add(line); });
    ZeltInfodriver::setProtocolTrace(true);
    EXPECT_TRUE(driver.connect(device));
    ZeltInfodriver::setProtocolTrace(false);
    host::useLocator(host::LocatorVariant::present);

    Events found;
    for (const auto& line : lines.events()) {
      if (line.find(" sent ") == std::string::npos) found.push_back(line);
    }
    EXPECT_EQ(found, notes);
  }
}

TEST_F(ProtocolTraceTest, SaysNothingOfAMissingLocatorWhileOff) {
  host::HostEmulator host({12});
  ZeltInfodriver driver;
  host::useLocator(host::LocatorVariant::missing);
  ZeltInfodriver::setProtocolTraceSink([this](const std::string& line) { lines.add(line); });
  debugLines.clear();
  EXPECT_TRUE(driver.connect(12));
  host::useLocator(host::LocatorVariant::present);
  EXPECT_EQ(lines.events(), Events{});
  EXPECT_EQ(debugLines.events(), Events{});
}

}  // namespace
}  // namespace ZeltInfodriverLibrary::testing
