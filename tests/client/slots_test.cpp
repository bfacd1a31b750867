#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client_inspector.h"
#include "connection_fixture.h"
#include "copy_data_record.h"
#include "host_messages.h"
#include "interface_records.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Lines = std::vector<std::string>;

// What the host took in, as the protocol names it: the message, its wParam and its text. How a
// route wraps the message (copy-data records, interface records) is left out.
struct Received {
  platform::MessageId id;
  platform::WParam wParam;
  std::string text;
  bool operator==(const Received&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Received& received) {
  return out << (messageName(received.id) ? messageName(received.id) : "?") << " wParam=0x"
             << std::hex << received.wParam << std::dec << " \"" << received.text << "\"";
}
using Receipts = std::vector<Received>;

Receipts slotTraffic(const host::HostEmulator& host) {
  Receipts receipts;
  for (const auto& entry : host.trace().entries()) {
    if (entry.direction == host::Direction::received &&
        (entry.id == IDRV_SET_SLOT || entry.id == IDRV_SET_SLOT_ONLY || entry.id == IDRV_GET_SLOT ||
         entry.id == IDRV_SEND_SLOT_RANGE)) {
      receipts.push_back({entry.id, entry.wParam, entry.text});
    }
  }
  return receipts;
}

std::string diagnostic(const std::string& message) { return "ccInfodriver: " + message + "\n"; }
const std::string indexBelowOne = diagnostic("Index Number of out range (less than 1)");
const std::string indexAboveLimit = diagnostic("Index Number of out range (> MAX_SLOTS)");

// A client of device 12 connected in one style to a host on this thread that admits 4,096 slots.
class SlotTest : public ConnectionTest, public ::testing::WithParamInterface<cc::ipcType> {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    ASSERT_FALSE(client.connect(12, GetParam(), 0));
    host.trace().clear();
    debugLines.clear();
    client.counters(&tx, &rx);
  }
  // The tx count's growth since the last call.
  unsigned counted() {
    const auto before = tx;
    client.counters(&tx, &rx);
    return tx - before;
  }

  host::HostEmulator host{{12}, host::Answers{.maxIndexes = 4096}};
  InspectableClient client{&callback, "ccInfodriver"};
  unsigned tx = 0;
  unsigned rx = 0;
};

std::string routeName(const ::testing::TestParamInfo<cc::ipcType>& info) {
  return info.param == cc::ipcType::wm ? "copyData" : "interfaceLibrary";
}

TEST_P(SlotTest, TheSendNowFlagIsSetOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::function<bool(ccInfodriver&)> publish;
    Received received;
  };
  for (const auto& [name, publish, expected] :
       {Case{"setSlot now", [](ccInfodriver& c) { return c.setSlot(5, "now", true); },
             Received{IDRV_SET_SLOT, 0x8005, "now"}},
        Case{"setSlot later", [](ccInfodriver& c) { return c.setSlot(5, "later", false); },
             Received{IDRV_SET_SLOT, 5, "later"}},
        Case{"setSlotOnly", [](ccInfodriver& c) { return c.setSlotOnly(5, "only"); },
             Received{IDRV_SET_SLOT_ONLY, 5, "only"}}}) {
    SCOPED_TRACE(name);
    host.trace().clear();
    EXPECT_FALSE(publish(client));
    EXPECT_EQ(slotTraffic(host), Receipts{expected});
    EXPECT_EQ(host.slots().value(12, 5), expected.text);
    EXPECT_EQ(counted(), 1u);
  }
  EXPECT_EQ(debugLines.events(), Lines{});
}

TEST_P(SlotTest, AValueOf255CharactersIsPublishedAndOneOf256Refused) {
  const std::string longest(255, 'v');
  const std::string tooLong(256, 'w');
  struct Case {
    const char* name;
    std::function<bool(ccInfodriver&, const char*)> publish;
  };
  for (const auto& [name, publish] :
       {Case{"setSlot", [](ccInfodriver&c, const char*v) { return c.setSlot(9, v, true); }},
        Case{"setSlotOnly", [](ccInfodriver&c, const char*v) { return c.setSlotOnly(9, v); }}}) {
    SCOPED_TRACE(name);
    host.slots().clear();
    host.trace().clear();
    debugLines.clear();
    EXPECT_FALSE(publish(client, longest.c_str()));
    EXPECT_EQ(host.slots().value(12, 9), longest);
    EXPECT_EQ(counted(), 1u);

    host.trace().clear();
    EXPECT_TRUE(publish(client, tooLong.c_str()));
    EXPECT_EQ(host.slots().value(12, 9), longest);
    EXPECT_EQ(slotTraffic(host), Receipts{});
    EXPECT_EQ(counted(), 0u);
    EXPECT_EQ(debugLines.events(), Lines{diagnostic("Note: string exceeds maximum: " + tooLong)});
  }
}

// What a host window took in by copy-data: the record's bytes, and for the interface library's
// records the buffer length its header gives.
struct WireBytes {
  std::string bytes;
  std::int32_t bufferLength = -1;
};
thread_local WireBytes* wireBytes = nullptr;

platform::MessageResult PLATFORM_CALLBACK recordWireBytes(platform::WindowHandle window,
                                                          platform::MessageId id,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam) {
  const auto* record = reinterpret_cast<const platform::CopyDataRecord*>(lParam);
  if (id != platform::message::copyData || !record || !wireBytes) {
    return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
  if (const auto request = host::interface::decode(record, host::interface::sendTag)) {
    wireBytes->bytes.assign(request->text, request->size);
    wireBytes->bufferLength = request->header.length;
  } else {
    wireBytes->bytes.assign(static_cast<const char*>(record->bytes), record->size);
  }
  return 1;
}

// While it lives, a window of its own takes the host window's place for the client whenever
// asked to, and keeps the bytes of what reaches it.
class WireRecorder {
 public:
  explicit WireRecorder(ccInfodriver& client)
      : client_(client), host_(ccInfodriverInspector::hostWindow(client)) {
    EXPECT_TRUE(platform::registerWindowClass(className, recordWireBytes, 0));
    window_ = platform::createWindow(className, platform::WindowKind::messageOnly, nullptr);
    EXPECT_NE(window_, nullptr);
    wireBytes = &seen_;
  }
  ~WireRecorder() {
    toHost();
    wireBytes = nullptr;
    platform::destroyWindow(window_);
    platform::unregisterWindowClass(className, nullptr);
  }
  WireRecorder(const WireRecorder&) = delete;
  WireRecorder& operator=(const WireRecorder&) = delete;

  void toHost() { ccInfodriverInspector::setHostWindow(client_, host_); }
  void toRecorder() { ccInfodriverInspector::setHostWindow(client_, window_); }
  const WireBytes& seen() const { return seen_; }

 private:
  static constexpr const char* className = "SlotWireRecorder";
  ccInfodriver& client_;
  platform::WindowHandle host_;
  platform::WindowHandle window_ = nullptr;
  WireBytes seen_;
};

// What a published value of `text` puts on the wire: by copy-data the whole 512-byte block
// travels, the text and zeros; the interface library carries the text through its NUL and names
// the buffer's 300 bytes.
void expectPublishedAs(cc::ipcType route, const WireBytes& seen, const std::string& text) {
  if (route == cc::ipcType::wm) {
    EXPECT_EQ(seen.bytes, text + std::string(textBlockSize - text.size(), '\0'));
  } else {
    EXPECT_EQ(seen.bytes, text + '\0');
    EXPECT_EQ(seen.bufferLength, ccInfodriver::slotBufferSize);
  }
}

// The host sees the block a slot buffer holding the value and zeros would give, whatever this
// thread's stack held: the long value published first leaves its bytes where the short one's
// block is built.
TEST_P(SlotTest, APublishedValueTravelsAsItsTextAndZerosWhateverTheStackHeld) {
  WireRecorder recorder(client);
  for (const auto* value : {"on", ""}) {
    SCOPED_TRACE(value);
    recorder.toHost();
    EXPECT_FALSE(client.setSlot(9, std::string(255, 'x').c_str(), false));
    recorder.toRecorder();
    client.setSlot(9, value, false);
    expectPublishedAs(GetParam(), recorder.seen(), value);
  }
}

// A text of known length is the value up to its first NUL, as a terminated text would be: only
// that part is checked against the limit, reaches the host and travels, by either operation.
TEST_P(SlotTest, AValueOfKnownLengthIsItsTextUpToTheFirstNul) {
  using namespace std::string_literals;
  struct Operation {
    const char* name;
    std::function<bool(ccInfodriver&, std::string_view)> publish;
    platform::MessageId message;
  };
  const Operation operations[] = {
      {"setSlot", [](ccInfodriver& c, std::string_view v) { return c.setSlot(9, v, false); },
       IDRV_SET_SLOT},
      {"setSlotOnly", [](ccInfodriver& c, std::string_view v) { return c.setSlotOnly(9, v); },
       IDRV_SET_SLOT_ONLY}};
  struct Case {
    const char* name;
    std::string text;
    std::string value;  // what the host holds after it, unless refused
    bool refused;
  };
  const std::string longest(255, 'v');
  const std::string tooLong(256, 'w');
  const Case cases[] = {
      {"no NUL", "plain", "plain", false},
      {"a NUL inside", "on\0air"s, "on", false},
      {"a NUL first", "\0air"s, "", false},
      {"a NUL early in a text past the limit", "short\0"s + tooLong, "short", false},
      {"255 characters, then a NUL and more", longest + '\0' + "more", longest, false},
      {"256 characters", tooLong, "", true},
      {"256 characters, then a NUL", tooLong + '\0' + "more", "", true},
  };
  for (const auto& operation : operations) {
    for (const auto& [name, text, value, refused] : cases) {
      SCOPED_TRACE(std::string(operation.name) + ", " + name);
      counted();
      host.slots().clear();
      host.trace().clear();
      debugLines.clear();
      EXPECT_EQ(operation.publish(client, text), refused);
      if (refused) {
        EXPECT_EQ(host.slots().value(12, 9), std::nullopt);
        EXPECT_EQ(slotTraffic(host), Receipts{});
        EXPECT_EQ(debugLines.events(),
                  Lines{diagnostic("Note: string exceeds maximum: " + tooLong)});
        EXPECT_EQ(counted(), 0u);
        continue;
      }
      EXPECT_EQ(host.slots().value(12, 9), value);
      EXPECT_EQ(slotTraffic(host), (Receipts{{operation.message, 9, value}}));
      EXPECT_EQ(debugLines.events(), Lines{});
      EXPECT_EQ(counted(), 1u);
      WireRecorder recorder(client);
      recorder.toRecorder();
      operation.publish(client, text);
      expectPublishedAs(GetParam(), recorder.seen(), value);
    }
  }
}

// Every operation checks its index first; a refused one sends and counts nothing and leaves one
// line. The host admits 4,096 slots, so 4,096 is the last valid index.
TEST_P(SlotTest, IndexesFromOneToTheLimitAreTakenAndOthersRefused) {
  struct Operation {
    const char* name;
    std::function<bool(ccInfodriver&, int)> call;
    platform::MessageId message;
  };
  const Operation operations[] = {
      {"setSlot", [](ccInfodriver& c, int i) { return c.setSlot(i, "v", false); }, IDRV_SET_SLOT},
      {"setSlotOnly", [](ccInfodriver& c, int i) { return c.setSlotOnly(i, "v"); },
       IDRV_SET_SLOT_ONLY},
      {"slot",
       [](ccInfodriver& c, int i) {
         std::string value = "untouched";
         const bool refused = c.slot(i, value);
         EXPECT_EQ(value, refused ? "untouched" : "v");
         return refused;
       },
       IDRV_GET_SLOT},
      {"sendSlotRange from", [](ccInfodriver& c, int i) { return c.sendSlotRange(i, 4096); },
       IDRV_SEND_SLOT_RANGE},
      {"sendSlotRange to", [](ccInfodriver& c, int i) { return c.sendSlotRange(1, i); },
       IDRV_SEND_SLOT_RANGE},
  };
  struct Index {
    int index;
    std::string line;  // empty: accepted
  };
  const Index indexes[] = {
      {1, ""}, {4096, ""}, {0, indexBelowOne}, {4097, indexAboveLimit}, {-1, indexAboveLimit}};
  for (const auto& operation : operations) {
    for (const auto& [index, line] : indexes) {
      SCOPED_TRACE(std::string(operation.name) + " " + std::to_string(index));
      host.slots().set(12, 1, "v");
      host.slots().set(12, 4096, "v");
      host.trace().clear();
      debugLines.clear();
      EXPECT_EQ(operation.call(client, index), !line.empty());
      const auto traffic = slotTraffic(host);
      if (line.empty()) {
        ASSERT_EQ(traffic.size(), 1u);
        EXPECT_EQ(traffic[0].id, operation.message);
        EXPECT_EQ(debugLines.events(), Lines{});
      } else {
        EXPECT_EQ(traffic, Receipts{});
        EXPECT_EQ(debugLines.events(), Lines{line});
      }
      const bool publishes =
          operation.message == IDRV_SET_SLOT || operation.message == IDRV_SET_SLOT_ONLY;
      EXPECT_EQ(counted(), publishes && line.empty() ? 1u : 0u);
    }
  }
}

TEST_P(SlotTest, UpdateSlotPublishesOnlyAChangedValue) {
  host.slots().set(12, 3, "same");
  struct Case {
    const char* name;
    int index;
    std::string value;
    bool initiallyUpdated;
    bool result;
    bool updated;
    Receipts traffic;
    Lines lines;
  };
  const std::string tooLong(256, 'x');
  const Case cases[] = {
      {"same value", 3, "same", true, false, false, {{IDRV_GET_SLOT, 3, ""}}, {}},
      {"other value",
       3,
       "other",
       false,
       false,
       true,
       {{IDRV_GET_SLOT, 3, ""}, {IDRV_SET_SLOT, 3, "other"}},
       {}},
      {"empty slot, empty value", 8, "", true, false, false, {{IDRV_GET_SLOT, 8, ""}}, {}},
      {"refused index, updated was false", 0, "x", false, true, false, {}, {indexBelowOne}},
      {"refused index, updated was true", 4097, "x", true, true, true, {}, {indexAboveLimit}},
      {"changed value too long",
       3,
       tooLong,
       false,
       true,
       true,
       {{IDRV_GET_SLOT, 3, ""}},
       {diagnostic("Note: string exceeds maximum: " + tooLong)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.slots().set(12, 3, "same");
    host.trace().clear();
    debugLines.clear();
    bool updated = c.initiallyUpdated;
    EXPECT_EQ(client.updateSlot(c.index, c.value.c_str(), updated), c.result);
    EXPECT_EQ(updated, c.updated);
    EXPECT_EQ(slotTraffic(host), c.traffic);
    EXPECT_EQ(debugLines.events(), c.lines);
    EXPECT_EQ(counted(), c.traffic.size() == 2 ? 1u : 0u);
  }
  EXPECT_EQ(host.slots().value(12, 3), "same");
}

TEST_P(SlotTest, SlotReadsBackWhatThePublishedValueIs) {
  ASSERT_FALSE(client.setSlot(17, "published", false));
  std::string value = "something else entirely, long enough not to fit in place";
  EXPECT_FALSE(client.slot(17, value));
  EXPECT_EQ(value, "published");
  EXPECT_FALSE(client.slot(18, value)) << "a slot that holds nothing";
  EXPECT_EQ(value, "");
  EXPECT_EQ(counted(), 1u) << "reads are not counted";
}

// A host that fills the whole buffer leaves no NUL in it: the value is cut to 299 characters.
TEST_P(SlotTest, AnAnswerThatFillsTheBufferIsCutTo299Characters) {
  host.slots().set(12, 4, "abc");
  for (const int length : {299, 300, 301, 512}) {
    SCOPED_TRACE(length);
    host.setAnswers({.maxIndexes = 4096, .slotReadLength = length});
    std::string value;
    EXPECT_FALSE(client.slot(4, value));
    EXPECT_EQ(value, "abc" + std::string(296, '#'));
  }
  host.setAnswers({.maxIndexes = 4096, .slotReadLength = 298});
  std::string value;
  EXPECT_FALSE(client.slot(4, value));
  EXPECT_EQ(value, "abc" + std::string(295, '#'));
}

// No diagnostic for a reversed range; the last index travels in lParam's low 16 bits.
TEST_P(SlotTest, SendSlotRangeGoesStraightToTheHostWindow) {
  client.setIndexLimit(0x7FFFFFFF);
  struct Case {
    int start;
    int end;
    bool refused;
    platform::LParam lParam;
  };
  for (const auto& [start, end, refused, lParam] :
       {Case{3, 3, false, 3}, Case{3, 7, false, 7}, Case{7, 3, true, 0},
        Case{2, 70000, false, 70000 & 0xFFFF}, Case{2, 65536, false, 0}}) {
    SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end));
    host.trace().clear();
    EXPECT_EQ(client.sendSlotRange(start, end), refused);
    Lines expected;
    if (!refused) expected.push_back(received("host", IDRV_SEND_SLOT_RANGE, start, lParam));
    Lines seen;
    for (const auto& entry : host.trace().entries()) seen.push_back("host " + describe(entry));
    EXPECT_EQ(seen, expected);
  }
  EXPECT_EQ(debugLines.events(), Lines{});
  EXPECT_EQ(counted(), 0u);
}

// Without an answer the copy-data route's reply area still holds the last answer on this
// thread, another slot's value: the read fails with an empty value instead, and a publish left
// unanswered fails too, though it is counted.
TEST_F(ConnectionTest, ASlotReadLeftUnansweredOnTheCopyDataRouteFailsWithAnEmptyValue) {
  host::HostEmulator host({12});
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  host.slots().set(12, 1, "first answer");
  host.slots().set(12, 2, "never seen");
  std::string value;
  ASSERT_FALSE(client.slot(1, value));
  ASSERT_EQ(value, "first answer");
  host.setAnswers({.withholdCopyDataAnswers = true});
  EXPECT_TRUE(client.slot(2, value));
  EXPECT_EQ(value, "");
  unsigned tx = 0, rx = 0;
  client.counters(&tx, &rx);
  EXPECT_TRUE(client.setSlot(3, "unanswered", false));
  client.counters(&tx, &rx);
  EXPECT_EQ(tx, 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, SlotTest, ::testing::Values(cc::ipcType::wm, cc::ipcType::vek),
                         routeName);

// The host keeps what each device's client publishes apart, on either route.
TEST_F(ConnectionTest, EachDevicesClientPublishesToItsOwnSlots) {
  host::HostEmulator host({12, 13});
  InspectableClient copyData(&callback, "ccInfodriver");
  InspectableClient interface(&callback, "ccInfodriver");
  ASSERT_FALSE(copyData.connect(12, cc::ipcType::wm, 0));
  ASSERT_FALSE(interface.connect(13, cc::ipcType::vek, 0));
  ASSERT_FALSE(copyData.setSlot(1, "twelve", false));
  ASSERT_FALSE(interface.setSlot(1, "thirteen", false));
  EXPECT_EQ(host.slots().value(12, 1), "twelve");
  EXPECT_EQ(host.slots().value(13, 1), "thirteen");
  std::string value;
  ASSERT_FALSE(copyData.slot(1, value));
  EXPECT_EQ(value, "twelve");
  ASSERT_FALSE(interface.slot(1, value));
  EXPECT_EQ(value, "thirteen");
}

// Without a host, or with ipc none, a value is still counted as published, but reported as not
// carried out, since nobody took it; a read fails with nothing.
TEST_F(ConnectionTest, WithoutAHostSlotsAreCountedAndReadEmpty) {
  struct Case {
    const char* name;
    bool connectWithNoStyle;
  };
  for (const auto& [name, connectWithNoStyle] :
       {Case{"never connected", false}, Case{"ipc none", true}}) {
    SCOPED_TRACE(name);
    host::HostEmulator host({12});
    host.slots().set(12, 1, "held by the host");
    InspectableClient client(&callback, "ccInfodriver");
    if (connectWithNoStyle) {
      ASSERT_FALSE(client.connect(12, cc::ipcType::none, 0));
    }
    host.trace().clear();
    unsigned tx = 0, rx = 0;
    client.counters(&tx, &rx);
    EXPECT_TRUE(client.setSlot(1, "one", true));
    EXPECT_TRUE(client.setSlotOnly(1, "two"));
    bool updated = false;
    EXPECT_TRUE(client.updateSlot(1, "three", updated));
    EXPECT_FALSE(updated) << "without the host's value there is nothing to compare";
    std::string value = "stale";
    EXPECT_TRUE(client.slot(1, value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(client.counters(&tx, &rx));
    EXPECT_EQ(tx, 2u);
    EXPECT_EQ(host.slots().value(12, 1), "held by the host");
    EXPECT_EQ(host.trace().entries(), std::vector<host::TraceEntry>{});
  }
}

}  // namespace
}  // namespace client::testing
