// Uses the library through its installed header alone, with no host to connect to, in C++20:
// the package's flags must leave the application its own language standard.
#include <ZeltInfodriver.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

static_assert(__cplusplus >= 202002L, "built as C++20, whatever the package's flags");

using namespace ZeltInfodriverLibrary;

int main() {
  int failures = 0;
  const auto check = [&](bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
  };

  ZeltInfodriver driver;
  int connectedEvents = 0;
  const ZeltInfodriver::ConnectedDelegate handler{[&](std::uint32_t) { ++connectedEvents; }};
  driver.add_ConnectedEvent(handler);
  check(driver.version() == 1, "version() is 1");
  check(std::string_view(ZeltInfodriver::libraryVersion()) == ZELTINFODRIVER_VERSION_STRING,
        "the library is the release of the installed header");
  check(driver.connect(12, eIpcType::wm), "connect without a host gives true");
  check(!driver.isConnected(), "not connected");
  check(driver.setSlot(1, u"value"), "setSlot without a host fails, and is counted");
  std::u16string value = u"stale";
  check(driver.slot(1, value) && value.empty(), "slot without a host fails with an empty value");
  std::uint32_t tx = 0, rx = 0;
  check(driver.counters(tx, rx) && tx == 1 && rx == 0, "counters: one sent, none received");
  check(connectedEvents == 0, "no ConnectedEvent");
  // An exception from a handler travels back through the library into the call that raised
  // the event; without a host the redundancy change is still reported.
  driver.add_RedundancyStateEvent(
      {[](std::uint32_t, eRedundancyState) { throw std::runtime_error("from the handler"); }});
  bool caught = false;
  try {
    driver.setRedundancyState(eRedundancyState::tx, false);
  } catch (const std::runtime_error&) {
    caught = true;
  }
  check(caught, "a handler's exception reaches the caller through the library");
  driver.remove_ConnectedEvent(handler);
  driver.Dispose();
  return failures == 0 ? 0 : 1;
}
