// The recording's line format: what the recorder writes reads back as it was, and a file that
// is not a whole recording is refused with the line at fault.
#include "recording.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host_messages.h"

namespace console {
namespace {

using namespace hostlink;
using Kind = RecordedEvent::Kind;

RecordedEvent message(double ms, host::Direction direction, platform::MessageId id,
                      platform::WParam wParam, platform::LParam lParam, std::string text) {
  return {ms, Kind::message, {}, {direction, id, wParam, lParam, std::move(text)}};
}

std::variant<Recording, std::string> parse(const std::string& text) {
  std::istringstream in(text);
  return parseRecording(in);
}

TEST(Recording, EveryEventReadsBackAsWritten) {
  const std::vector<RecordedEvent> events = {
      message(0.5, host::Direction::received, IDRV_REGISTER_WM, 0x1a, 12, ""),
      {1.25, Kind::command, "slot wm 12 5  two  blanks ", {}},
      message(1.5, host::Direction::sent, IDRV_SLOT_REQUEST, 5, 0, "say \"hi\" \\ back"),
      message(2, host::Direction::received, IDRV_SET_SLOT, 0x8005, 0, "tab\there\r\nline"),
      message(3, host::Direction::received, IDRV_SET_SLOT, 6, 0, "caf\xe9 \x7f\x01"),
      message(4, host::Direction::received, 0x0400, 0xffffffff, -7, ""),
      message(4.5, host::Direction::sent, 0, 0, 0, ""),
      message(5, host::Direction::received, IDRV_SET_REDUNDANCY_MASTER, 0x10001, 0x50012, ""),
      {6, Kind::answer, "slot 12/5 \"x\"", {}},
      {12345.678, Kind::end, {}, {}},
  };
  std::string text = "zelt-recording 1\n# a comment\n\n";
  for (const auto& event : events) text += formatEvent(event) + "\n";
  const auto parsed = parse(text);
  ASSERT_TRUE(std::holds_alternative<Recording>(parsed)) << std::get<std::string>(parsed);
  EXPECT_EQ(std::get<Recording>(parsed).events, events);
  EXPECT_EQ(formatEvent(events[2]), R"(1.500 sent IDRV_SLOT_REQUEST 0x5 0 "say \"hi\" \\ back")");
  EXPECT_EQ(formatEvent(events[4]), R"(3.000 received IDRV_SET_SLOT 0x6 0 "caf\xe9 \x7f\x01")");
  EXPECT_EQ(formatEvent(events[5]), R"(4.000 received 0x0400 0xffffffff -7 "")");
}

TEST(Recording, WhatIsNoWholeRecordingIsRefusedWithItsLine) {
  const std::string header = "zelt-recording 1\n";
  const std::string end = "9.000 end\n";
  for (
      const auto& [text, why] : std::vector<std::pair<std::string, std::string>>{
          {"", "line 1: not a recording"},
          {"zelt-recording 2\n" + end, "line 1: not a recording"},
          {header + "1.0 received IDRV_SET_SLOT 0x5 0 \"cut\n", "line 2: cannot read"},
          {header + "1.0 received IDRV_SET_SLOT 0x5 0 \"x\"\n", "no end line"},
          {header + "x.0 command health 12\n" + end, "line 2: cannot read"},
          {header + "-1 command health 12\n" + end, "line 2: cannot read"},
          {header + "1 shouted health 12\n" + end, "line 2: cannot read"},
          {header + "1 received NO_SUCH_MESSAGE 0x0 0 \"\"\n" + end,
           "\"NO_SUCH_MESSAGE\" is no message name"},
          {header + "1 received IDRV_SET_SLOT 5 0 \"\"\n" + end,
           "line 2: cannot read \"1 received IDRV_SET_SLOT 5 0 \"\"\": wParam \"5\" is not 0x"},
          {header + "1 received IDRV_SET_SLOT 0x0x5 0 \"\"\n" + end,
           "line 2: cannot read \"1 received IDRV_SET_SLOT 0x0x5 0 \"\"\": wParam \"0x0x5\" is not "
           "0x"},
          {header + "1 received IDRV_SET_SLOT 0x0X5 0 \"\"\n" + end, "wParam \"0x0X5\" is not 0x"},
          {header + "1 received IDRV_SET_SLOT 0x+5 0 \"\"\n" + end, "wParam \"0x+5\" is not 0x"},
          {header + "1 received IDRV_SET_SLOT 0x 0 \"\"\n" + end, "wParam \"0x\" is not 0x"},
          {header + "1 received IDRV_SET_SLOT 0x10000000000000000 0 \"\"\n" + end,
           "wParam \"0x10000000000000000\" is not 0x"},
          {header + "1 received 0x0x400 0x5 0 \"\"\n" + end,
           "line 2: cannot read \"1 received 0x0x400 0x5 0 \"\"\": the message number \"0x0x400\""},
          {header + "1 received 0x100000000 0x5 0 \"\"\n" + end, "the message number"},
          {header + "1 received IDRV_SET_SLOT 0x5\n" + end,
           "line 2: cannot read \"1 received IDRV_SET_SLOT 0x5\": a field is missing"},
          {header + "1 received IDRV_SET_SLOT 0x5 zero \"\"\n" + end, "line 2: cannot read"},
          {header + "1 received IDRV_SET_SLOT 0x5 0 unquoted\n" + end, "line 2: cannot read"},
          {header + "1 received IDRV_SET_SLOT 0x5 0 \"bad \\q\"\n" + end, "line 2: cannot read"},
          {header + "1 received IDRV_SET_SLOT 0x5 0 \"\\x4\"\n" + end, "line 2: cannot read"},
          {header + "1 received IDRV_SET_SLOT 0x5 0 \"a\" \"b\"\n" + end, "line 2: cannot read"},
          {header + "1 received IDRV_SET_SLOT 0x5 0 \"ends in \\\"\n" + end, "line 2: cannot read"},
          {header + "1 end now\n", "line 2: cannot read"},
          {header + end + "10 command health 12\n", "line 3: more after the end"},
      }) {
    const auto parsed = parse(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    EXPECT_NE(std::get<std::string>(parsed).find(why), std::string::npos)
        << text << " -> " << std::get<std::string>(parsed);
  }
}

// A recording made by a 64-bit console replays on a 32-bit one only if its numbers fit: cut,
// they would replay a different message.
TEST(Recording, NumbersWiderThanThisBuildsMessagesAreRefusedNotCut) {
  const std::string header = "zelt-recording 1\n";
  const std::string end = "9.000 end\n";
  const std::string wideW = header + "1 received IDRV_SET_SLOT 0x100000005 0 \"\"\n" + end;
  const std::string wideL = header + "1 received IDRV_SET_SLOT 0x5 -2147483649 \"\"\n" + end;
  if (sizeof(platform::WParam) == 4) {
    const auto w = parse(wideW);
    ASSERT_TRUE(std::holds_alternative<std::string>(w));
    EXPECT_NE(std::get<std::string>(w).find("wParam \"0x100000005\" is wider than this build's 32 "
                                            "bits"),
              std::string::npos)
        << std::get<std::string>(w);
    const auto l = parse(wideL);
    ASSERT_TRUE(std::holds_alternative<std::string>(l));
    EXPECT_NE(std::get<std::string>(l).find("lParam \"-2147483649\" is wider"), std::string::npos)
        << std::get<std::string>(l);
  } else {
    const auto w = parse(wideW);
    ASSERT_TRUE(std::holds_alternative<Recording>(w)) << std::get<std::string>(w);
    EXPECT_EQ(std::get<Recording>(w).events[0].entry.wParam,
              static_cast<platform::WParam>(0x100000005ULL));
    const auto l = parse(wideL);
    ASSERT_TRUE(std::holds_alternative<Recording>(l)) << std::get<std::string>(l);
    EXPECT_EQ(std::get<Recording>(l).events[0].entry.lParam,
              static_cast<platform::LParam>(-2147483649LL));
  }
  const auto edge = parse(header + "1 received IDRV_SET_SLOT 0xffffffff -2147483648 \"\"\n" + end);
  ASSERT_TRUE(std::holds_alternative<Recording>(edge)) << std::get<std::string>(edge);
  EXPECT_EQ(std::get<Recording>(edge).events[0].entry.wParam, platform::WParam{0xffffffffu});
}

}  // namespace
}  // namespace console
