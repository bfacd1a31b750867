// The client's protocol trace: each line whole, in the host trace's layout, and built without
// an allocation once the thread has written one as long.
#include "protocol_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_count.h"
#include "host_messages.h"

namespace client::testing {
namespace {

using protocol_trace::Direction;

class ProtocolTraceLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    protocol_trace::setSink([this](const std::string& line) { lines.push_back(line); });
    protocol_trace::setEnabled(true);
  }
  void TearDown() override {
    protocol_trace::setEnabled(false);
    protocol_trace::setSink(nullptr);
  }

  std::vector<std::string> lines;
};

struct LineCase {
  Direction direction;
  platform::MessageId id;
  platform::WParam wParam;
  platform::LParam lParam;
  const char* text;
  std::size_t textLimit;
  const char* expected;
};

const LineCase lineCases[] = {
    {Direction::sent, hostlink::IDRV_SET_SLOT, 0x8005, 0, "on", 300,
     "ccInfodriver: sent IDRV_SET_SLOT wParam=0x8005 lParam=0 text=\"on\""},
    {Direction::received, hostlink::IDRV_SLOT_REQUEST, 6, 0, "asked", 512,
     "ccInfodriver: received IDRV_SLOT_REQUEST wParam=0x6 lParam=0 text=\"asked\""},
    // No text at all, and an empty one.
    {Direction::sent, hostlink::IDRV_UNREGISTER, 0, 12, nullptr, 0,
     "ccInfodriver: sent IDRV_UNREGISTER wParam=0x0 lParam=12"},
    {Direction::sent, hostlink::IDRV_GET_SLOT, 5, 0, "", 300,
     "ccInfodriver: sent IDRV_GET_SLOT wParam=0x5 lParam=0 text=\"\""},
    // A number the protocol has no name for, in at least four hex digits.
    {Direction::received, 0x12, 0, 0, nullptr, 0,
     "ccInfodriver: received message 0x0012 wParam=0x0 lParam=0"},
    {Direction::received, 0x12345, 0, 0, nullptr, 0,
     "ccInfodriver: received message 0x12345 wParam=0x0 lParam=0"},
    // The whole width of the parameters, and a negative lParam.
    {Direction::received, 0x7777, static_cast<platform::WParam>(-1), -42, nullptr, 0,
     sizeof(platform::WParam) == 8
         ? "ccInfodriver: received message 0x7777 wParam=0xffffffffffffffff lParam=-42"
         : "ccInfodriver: received message 0x7777 wParam=0xffffffff lParam=-42"},
    // A text is read no further than its limit.
    {Direction::sent, hostlink::IDRV_SET_SLOT, 1, 0, "abcdef", 3,
     "ccInfodriver: sent IDRV_SET_SLOT wParam=0x1 lParam=0 text=\"abc\""},
};

TEST_F(ProtocolTraceLinesTest, EachLineWhole) {
  for (const auto& c : lineCases) {
    SCOPED_TRACE(c.expected);
    lines.clear();
    protocol_trace::message(c.direction, c.id, c.wParam, c.lParam, c.text, c.textLimit);
    EXPECT_EQ(lines, std::vector<std::string>{c.expected});
  }
}

// A sink that itself sends a traced message: the nested line and the one being handed over
// both arrive whole.
TEST_F(ProtocolTraceLinesTest, ASinkMayTraceAnotherLine) {
  protocol_trace::setSink([this](const std::string& line) {
    if (lines.empty()) {
      lines.push_back("pending");
      protocol_trace::message(Direction::sent, hostlink::IDRV_GET_SLOT, 2, 0, "inner", 300);
      lines.front() = line;
    } else {
      lines.push_back(line);
    }
  });
  protocol_trace::message(Direction::sent, hostlink::IDRV_SET_SLOT, 1, 0, "outer", 300);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ccInfodriver: sent IDRV_SET_SLOT wParam=0x1 lParam=0 text=\"outer\"",
                       "ccInfodriver: sent IDRV_GET_SLOT wParam=0x2 lParam=0 text=\"inner\""}));
}

TEST_F(ProtocolTraceLinesTest, NoAllocationPerLineOnceWarmed) {
  std::size_t traced = 0;
  protocol_trace::setSink([&](const std::string& line) { traced += line.size(); });
  const std::string text(255, 't');
  const auto traceOne = [&] {
    protocol_trace::message(Direction::sent, hostlink::IDRV_SET_SLOT, 0x8001, 0, text.c_str(), 300);
    protocol_trace::message(Direction::received, 0x7777, 1, -1);
  };
  traceOne();
  const auto before = config::testing::threadAllocations();
  for (int i = 0; i < 10; ++i) traceOne();
  EXPECT_EQ(config::testing::threadAllocations() - before, 0u);
  EXPECT_GT(traced, 11 * text.size());
}

}  // namespace
}  // namespace client::testing
