// The host in another process moves the client between rx and tx, as far as the driver state
// lets it, and hears the client's own moves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "connection_fixture.h"
#include "host_process.h"

namespace client::testing {
namespace {

using Lines = std::vector<std::string>;

Lines redundancyLines(const Lines& lines) {
  Lines kept;
  for (const auto& line : lines) {
    for (const char* name : {"IDRV_REQUEST_TX ", "IDRV_SET_RX ", "IDRV_SET_REDUNDANCY "}) {
      if (line.find(name) != std::string::npos) kept.push_back(line);
    }
  }
  return kept;
}

TEST_F(ConnectionTest, SwitchesBetweenRxAndTxAtTheHostsRequestAcrossProcesses) {
  HostProcess hostProcess("12");
  ASSERT_NE(hostProcess.window(), nullptr);
  // Short pumps, one after another: under Wine a message sent from another process does not
  // always end the pump's wait, and is only handled once the wait has run out.
  const auto eventsReach = [&](std::size_t count) {
    const auto reached = [&] { return log.events().size() >= count; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!platform::pumpMessagesUntil(reached, std::chrono::milliseconds(10))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  };
  {
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
    ASSERT_EQ(client.redundancyState(), cc::redundancyState::rx);
    log.clear();

    hostProcess.command("request tx 12");
    ASSERT_TRUE(eventsReach(1));
    EXPECT_EQ(client.redundancyState(), cc::redundancyState::tx);

    // Refused: no callback comes, so the move to rx that follows is the next event.
    client.setDriverState(cc::driverState::fail, false, false);
    hostProcess.command("request tx 12");
    hostProcess.command("request rx 12");
    ASSERT_TRUE(eventsReach(2));
    EXPECT_EQ(client.redundancyState(), cc::redundancyState::rx);

    client.setDriverState(cc::driverState::ok, true, true);
    EXPECT_EQ(client.redundancyState(), cc::redundancyState::tx);
    EXPECT_EQ(log.events(), (Lines{"onRedundancyState 12 2", "onRedundancyState 12 1",
                                   "onRedundancyState 12 2"}));
  }
  // Each request's answer follows the trace of what it sent, as the console words it.
  EXPECT_EQ(redundancyLines(hostProcess.stop()),
            (Lines{"trace sent IDRV_REQUEST_TX wParam=0x0 lParam=0",
                   "IDRV_REQUEST_TX answered 1: obeyed, the driver is tx",
                   "trace sent IDRV_REQUEST_TX wParam=0x0 lParam=0",
                   "IDRV_REQUEST_TX answered 0: refused: the driver is not ok (or did not answer)",
                   "trace sent IDRV_SET_RX wParam=0x0 lParam=0",
                   "IDRV_SET_RX answered 0: the driver is rx (it always answers 0)",
                   "trace received IDRV_SET_REDUNDANCY wParam=0x3 lParam=0 code=tx forced"}));
}

}  // namespace
}  // namespace client::testing
