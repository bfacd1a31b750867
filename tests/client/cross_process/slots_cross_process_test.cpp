// Slots published to, and read back from, a host in another process, as in the field.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "connection_fixture.h"
#include "host_messages.h"
#include "host_process.h"

namespace client::testing {
namespace {

using Lines = std::vector<std::string>;

// The host's trace lines about slots, from its printed lines.
Lines slotLines(const Lines& lines) {
  Lines kept;
  for (const auto& line : lines) {
    for (const char* name :
         {"IDRV_SET_SLOT ", "IDRV_SET_SLOT_ONLY ", "IDRV_GET_SLOT ", "IDRV_SEND_SLOT_RANGE "}) {
      if (line.find(std::string("trace received ") + name) == 0) kept.push_back(line);
    }
  }
  return kept;
}

// A command reaches the host at some point after it was written; the reads show when.
bool readsOfLength(ccInfodriver& client, int index, std::size_t length) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string value;
  while (client.slot(index, value), value.size() != length) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The limit command reaches the host at some point after it was written; a connection made
// before that is made again.
bool connectsWithIndexLimit(InspectableClient& client, cc::ipcType ipc, std::uint32_t limit) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (client.connect(12, ipc, 0) || client.indexLimit != limit) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class SlotsAcrossProcesses : public ConnectionTest,
                             public ::testing::WithParamInterface<cc::ipcType> {};

TEST_P(SlotsAcrossProcesses, PublishesAndReadsBack) {
  HostProcess hostProcess("12");
  ASSERT_NE(hostProcess.window(), nullptr);
  hostProcess.command("set maxIndexes 4096");
  const std::string longest(255, 'z');
  {
    InspectableClient client(&callback, "ccInfodriver");
    ASSERT_TRUE(connectsWithIndexLimit(client, GetParam(), 4096));
    EXPECT_FALSE(client.setSlot(5, "on air", true));
    EXPECT_FALSE(client.setSlotOnly(6, longest.c_str()));
    std::string value;
    EXPECT_FALSE(client.slot(5, value));
    EXPECT_EQ(value, "on air");
    EXPECT_FALSE(client.slot(6, value));
    EXPECT_EQ(value, longest);
    bool updated = true;
    EXPECT_FALSE(client.updateSlot(5, "on air", updated));
    EXPECT_FALSE(updated);
    EXPECT_FALSE(client.sendSlotRange(2, 4096));

    hostProcess.command("set slotReadLength 512");
    EXPECT_TRUE(readsOfLength(client, 5, 299)) << "a full buffer is cut to 299 characters";
  }
  const auto lines = slotLines(hostProcess.stop());
  ASSERT_GE(lines.size(), 7u);
  const Lines expected{
      "trace received IDRV_SET_SLOT wParam=0x8005 lParam=0 index=5 sendNow text=\"on air\"",
      "trace received IDRV_SET_SLOT_ONLY wParam=0x6 lParam=0 text=\"" + longest + "\"",
      "trace received IDRV_GET_SLOT wParam=0x5 lParam=0",
      "trace received IDRV_GET_SLOT wParam=0x6 lParam=0",
      "trace received IDRV_GET_SLOT wParam=0x5 lParam=0",
      "trace received IDRV_SEND_SLOT_RANGE wParam=0x2 lParam=4096 slots=2..4096",
      "trace received IDRV_GET_SLOT wParam=0x5 lParam=0"};
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 7), expected);
}

// Once the host's process has ended, a read is answered by nobody and fails with an empty
// value, not the last answer; a publish reaches nobody and fails, though it is counted.
TEST_P(SlotsAcrossProcesses, FailOnceTheHostProcessHasEnded) {
  HostProcess hostProcess("12");
  ASSERT_NE(hostProcess.window(), nullptr);
  hostProcess.configure("set maxIndexes 4096");
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_TRUE(connectsWithIndexLimit(client, GetParam(), 4096));
  ASSERT_FALSE(client.setSlot(2, "second", false));
  std::string value;
  ASSERT_FALSE(client.slot(2, value));
  ASSERT_EQ(value, "second");
  hostProcess.stop();
  EXPECT_TRUE(client.slot(1, value));
  EXPECT_EQ(value, "");
  unsigned tx = 0, rx = 0;
  client.counters(&tx, &rx);
  EXPECT_TRUE(client.setSlot(1, "lost", false));
  EXPECT_TRUE(client.setSlotOnly(1, "lost"));
  client.counters(&tx, &rx);
  EXPECT_EQ(tx, 3u);
}

// Two clients of two devices on this thread, one host process serving both: each one's values
// are filed under its own device and read back from there.
TEST_P(SlotsAcrossProcesses, EachOfTwoDevicesOnOneThreadKeepsItsOwnValues) {
  HostProcess hostProcess("12 13");
  ASSERT_NE(hostProcess.window(), nullptr);
  InspectableClient twelve(&callback, "ccInfodriver");
  InspectableClient thirteen(&callback, "ccInfodriver");
  ASSERT_FALSE(twelve.connect(12, GetParam(), 0));
  ASSERT_FALSE(thirteen.connect(13, GetParam(), 0));
  EXPECT_FALSE(twelve.setSlot(1, "twelve", false));
  EXPECT_FALSE(thirteen.setSlot(1, "thirteen", false));
  std::string value;
  EXPECT_FALSE(twelve.slot(1, value));
  EXPECT_EQ(value, "twelve");
  EXPECT_FALSE(thirteen.slot(1, value));
  EXPECT_EQ(value, "thirteen");
}

INSTANTIATE_TEST_SUITE_P(Routes, SlotsAcrossProcesses,
                         ::testing::Values(cc::ipcType::wm, cc::ipcType::vek),
                         [](const auto& info) {
                           return info.param == cc::ipcType::wm ? "copyData" : "interfaceLibrary";
                         });

}  // namespace
}  // namespace client::testing
