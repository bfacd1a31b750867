#include "trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "host_messages.h"

namespace host {
namespace {

using namespace hostlink;
using Entries = std::vector<TraceEntry>;

TraceEntry numbered(int n) {
  return {Direction::received, IDRV_SET_SLOT, static_cast<platform::WParam>(n), 0,
          "value number " + std::to_string(n) + " long enough to live on the heap"};
}

Entries numberedFrom(int first, int last) {
  Entries entries;
  for (int n = first; n <= last; ++n) entries.push_back(numbered(n));
  return entries;
}

TEST(Trace, KeepsTheLatestEntriesOldestFirst) {
  struct Case {
    std::size_t capacity;
    int added;
    Entries kept;
    std::uint64_t dropped;
  };
  for (const auto& [capacity, added, kept, dropped] :
       {Case{4, 3, numberedFrom(1, 3), 0}, Case{4, 4, numberedFrom(1, 4), 0},
        Case{4, 5, numberedFrom(2, 5), 1}, Case{4, 11, numberedFrom(8, 11), 7},
        Case{1, 3, numberedFrom(3, 3), 2}, Case{0, 3, {}, 3}}) {
    SCOPED_TRACE(std::to_string(capacity) + " " + std::to_string(added));
    Trace trace(capacity);
    for (int n = 1; n <= added; ++n) trace.add(numbered(n));
    EXPECT_EQ(trace.entries(), kept);
    EXPECT_EQ(trace.dropped(), dropped);
  }
}

// With no room kept, a console or a test still sees every entry as it comes.
TEST(Trace, StreamsEveryEntryToItsListenerWhateverItKeeps) {
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(capacity);
    Trace trace(capacity);
    Entries heard;
    trace.setListener([&](const TraceEntry& entry) { heard.push_back(entry); });
    for (int n = 1; n <= 5; ++n) {
      const auto entry = numbered(n);
      trace.add(entry.direction, entry.id, entry.wParam, entry.lParam, entry.text);
    }
    EXPECT_EQ(heard, numberedFrom(1, 5));
    EXPECT_EQ(trace.entries().size(), capacity);
  }
}

TEST(Trace, ClearingAndResizingStartAfresh) {
  Trace trace(3);
  for (int n = 1; n <= 5; ++n) trace.add(numbered(n));
  trace.clear();
  EXPECT_EQ(trace.entries(), Entries{});
  EXPECT_EQ(trace.dropped(), 0u);
  trace.add(numbered(6));
  EXPECT_EQ(trace.entries(), numberedFrom(6, 6));

  trace.setCapacity(2);
  EXPECT_EQ(trace.capacity(), 2u);
  EXPECT_EQ(trace.entries(), Entries{});
  for (int n = 7; n <= 9; ++n) trace.add(numbered(n));
  EXPECT_EQ(trace.entries(), numberedFrom(8, 9));
  EXPECT_EQ(trace.dropped(), 1u);

  trace.setCapacity(0);
  for (int n = 10; n <= 12; ++n) trace.add(numbered(n));
  EXPECT_EQ(trace.dropped(), 3u);
  trace.clear();
  trace.add(numbered(13));
  EXPECT_EQ(trace.dropped(), 1u);
}

// The host's thread counts what it adds while a console clears from another: a clear that
// meets an entry being counted still starts the count afresh.
TEST(Trace, AClearOnAnotherThreadStartsTheCountAfresh) {
  Trace trace(0);
  std::atomic<std::uint64_t> added{0};
  std::thread adder([&] {
    for (int n = 0; n < 20000; ++n) {
      trace.add(Direction::sent, IDRV_SET_SLOT, 1, 0);
      added.fetch_add(1);
    }
  });
  for (int n = 0; n < 200; ++n) {
    const auto addedBefore = added.load();
    trace.clear();
    const auto counted = trace.dropped();
    // The one being counted as the clear came may count after it.
    EXPECT_LE(counted, added.load() - addedBefore + 1);
  }
  adder.join();
  trace.clear();
  for (int n = 0; n < 5; ++n) trace.add(Direction::sent, IDRV_SET_SLOT, 1, 0);
  EXPECT_EQ(trace.dropped(), 5u);
}

// zelt-host's trace keeps nothing and has no listener until a console gives it one; what it is
// given later takes effect with the next entry, and what it loses leaves the entries counted.
TEST(Trace, RoomOrAListenerGivenLaterTakesTheNextEntry) {
  Trace trace(0);
  trace.add(numbered(1));
  trace.setCapacity(2);
  trace.add(numbered(2));
  EXPECT_EQ(trace.entries(), numberedFrom(2, 2));

  trace.setCapacity(0);
  Entries heard;
  trace.setListener([&](const TraceEntry& entry) { heard.push_back(entry); });
  trace.add(numbered(3));
  trace.setListener(nullptr);
  trace.add(numbered(4));
  EXPECT_EQ(heard, numberedFrom(3, 3));
  EXPECT_EQ(trace.entries(), Entries{});
  EXPECT_EQ(trace.dropped(), 2u);
}

// A listener that makes the host trace again, as one that answers a message might.
TEST(Trace, AListenerMayAddWhileItIsCalled) {
  Trace trace(8);
  Entries heard;
  trace.setListener([&](const TraceEntry& entry) {
    heard.push_back(entry);
    if (entry.wParam == 1) trace.add(Direction::sent, IDRV_SET_SLOT, 2, 0, "inner");
  });
  trace.add(Direction::received, IDRV_SET_SLOT, 1, 0, "outer");
  const Entries expected{{Direction::received, IDRV_SET_SLOT, 1, 0, "outer"},
                         {Direction::sent, IDRV_SET_SLOT, 2, 0, "inner"}};
  EXPECT_EQ(trace.entries(), expected);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], expected[1]);
  EXPECT_EQ(heard[0].text, "outer") << "the outer entry was not overwritten by the inner one";
}

TEST(Trace, OneThreadAddsWhileAnotherReadsAndReplacesTheListener) {
  Trace trace(16);
  std::thread adder([&] {
    for (int n = 0; n < 2000; ++n) trace.add(numbered(n));
  });
  int calls = 0;
  for (int n = 0; n < 200; ++n) {
    trace.setListener([&calls](const TraceEntry&) { ++calls; });
    EXPECT_LE(trace.entries().size(), 16u);
    trace.setListener(nullptr);
  }
  adder.join();
  EXPECT_EQ(trace.entries(), numberedFrom(1984, 1999));
}

TEST(Trace, DescribesWhatTheProtocolPacksIntoArguments) {
  struct Case {
    TraceEntry entry;
    std::string line;
  };
  for (const auto& [entry, line] : {
           Case{{Direction::received, IDRV_SET_SLOT, 0x8005, 0, "on air"},
                "received IDRV_SET_SLOT wParam=0x8005 lParam=0 index=5 sendNow text=\"on air\""},
           Case{{Direction::received, IDRV_SET_SLOT, 5, 0, "x"},
                "received IDRV_SET_SLOT wParam=0x5 lParam=0 index=5 text=\"x\""},
           Case{{Direction::received, IDRV_SEND_SLOT_RANGE, 2, 4464, {}},
                "received IDRV_SEND_SLOT_RANGE wParam=0x2 lParam=4464 slots=2..4464"},
           Case{{Direction::received, IDRV_SET_REDUNDANCY, 1, 0, {}},
                "received IDRV_SET_REDUNDANCY wParam=0x1 lParam=0 code=rx"},
           Case{{Direction::received, IDRV_SET_REDUNDANCY, 2, 0, {}},
                "received IDRV_SET_REDUNDANCY wParam=0x2 lParam=0 code=tx"},
           Case{{Direction::received, IDRV_SET_REDUNDANCY, 3, 0, {}},
                "received IDRV_SET_REDUNDANCY wParam=0x3 lParam=0 code=tx forced"},
           Case{{Direction::received, IDRV_SET_REDUNDANCY_MASTER, 0x1a, (5 << 16) | 12, {}},
                "received IDRV_SET_REDUNDANCY_MASTER wParam=0x1a lParam=327692 master=5 "
                "device=12"},
           Case{{Direction::received, IDRV_SEND_BUFFERED_REVERTIVES, 0, 0, {}},
                "received IDRV_SEND_BUFFERED_REVERTIVES wParam=0x0 lParam=0"},
           Case{{Direction::sent, 0x9999, 1, -1, {}}, "sent message 0x9999 wParam=0x1 lParam=-1"},
           // The edges of each number's format: a message number padded to four digits or
           // wider than four, the widest wParam both targets carry, the most negative lParam,
           // high bits beside the sendNow flag, a range's end cut to 16 bits, an unknown code.
           Case{{Direction::received, 0x12, 0, 0, {}},
                "received message 0x0012 wParam=0x0 lParam=0"},
           Case{{Direction::sent, 0x12345, 0xFFFFFFFF, INT32_MIN, {}},
                "sent message 0x12345 wParam=0xffffffff lParam=-2147483648"},
           Case{{Direction::received, IDRV_SET_SLOT, 0xFFFF8005, INT32_MAX, {}},
                "received IDRV_SET_SLOT wParam=0xffff8005 lParam=2147483647 index=4294901765 "
                "sendNow"},
           Case{{Direction::received, IDRV_SEND_SLOT_RANGE, 2, 0x12345, {}},
                "received IDRV_SEND_SLOT_RANGE wParam=0x2 lParam=74565 slots=2..9029"},
           Case{{Direction::received, IDRV_SET_REDUNDANCY, 7, 0, {}},
                "received IDRV_SET_REDUNDANCY wParam=0x7 lParam=0 code=unknown"},
           Case{{Direction::received, IDRV_SET_REDUNDANCY_MASTER, 0, -1, {}},
                "received IDRV_SET_REDUNDANCY_MASTER wParam=0x0 lParam=-1 master=65535 "
                "device=65535"},
           // A text is shown as it came, quotes and all, up to its end.
           Case{{Direction::received, IDRV_CLIENT_MESSAGE_OUT, 0, 0, std::string("a\"b\0c", 5)},
                "received IDRV_CLIENT_MESSAGE_OUT wParam=0x0 lParam=0 text=\"a\"b" +
                    std::string(1, '\0') + "c\""},
       }) {
    EXPECT_EQ(describe(entry), line);
  }
}

TEST(Trace, AppendsADescriptionAfterWhatTheLineHolds) {
  std::string line = "trace ";
  appendDescription(line, Direction::sent, IDRV_COPYDATA_REPLY, 1, 0, "five");
  appendDescription(line, Direction::received, IDRV_UNREGISTER, 0, 5, {});
  EXPECT_EQ(line,
            "trace sent IDRV_COPYDATA_REPLY wParam=0x1 lParam=0 text=\"five\""
            "received IDRV_UNREGISTER wParam=0x0 lParam=5");
}

// The stream takes every entry, whatever the trace keeps, beside the listener.
TEST(Trace, StreamsEveryEntryWithoutBuildingOne) {
  struct Taken : TraceStream {
    void take(Direction direction, platform::MessageId id, platform::WParam wParam,
              platform::LParam lParam, std::string_view text) override {
      entries.push_back({direction, id, wParam, lParam, std::string(text)});
    }
    Entries entries;
  } taken;
  Trace trace(0);
  Entries heard;
  trace.setListener([&](const TraceEntry& entry) { heard.push_back(entry); });
  trace.streamTo(&taken);
  trace.add(numbered(1));
  trace.add(Direction::sent, IDRV_SLOT_REQUEST, 2, 0, "two");
  trace.streamTo(nullptr);
  trace.add(numbered(3));
  const Entries streamed{numbered(1), {Direction::sent, IDRV_SLOT_REQUEST, 2, 0, "two"}};
  EXPECT_EQ(taken.entries, streamed);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(trace.dropped(), 3u);
}

}  // namespace
}  // namespace host
