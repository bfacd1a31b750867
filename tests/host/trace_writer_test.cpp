// The writer that takes a program's output off the message path: lines come out whole and in
// the order given, trace entries described, everything queued is written before it goes,
// queuing never waits for the output, and what a full ring cannot hold is counted and said.
#include "trace_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_messages.h"

namespace host {
namespace {

using namespace std::chrono_literals;

TEST(TraceWriter, WritesLinesAndEntriesInOrderBeforeItGoes) {
  std::string written;
  {
    TraceWriter writer([&](const std::string& lines) { written += lines; });
    writer.writeLine("window 0x1a");
    writer.take(Direction::received, hostlink::IDRV_SET_SLOT, 0x8005, 0, "on air");
    writer.writeLine("rejected nonsense");
    writer.take(Direction::sent, hostlink::IDRV_COPYDATA_REPLY, 1, 0, {});
  }
  const TraceEntry first{Direction::received, hostlink::IDRV_SET_SLOT, 0x8005, 0, "on air"};
  const TraceEntry second{Direction::sent, hostlink::IDRV_COPYDATA_REPLY, 1, 0, {}};
  EXPECT_EQ(written, "window 0x1a\ntrace " + describe(first) + "\nrejected nonsense\ntrace " +
                         describe(second) + "\n");
}

// The output is stuck until the test lets it go; lines queued meanwhile still go in at once and
// come out afterwards, in order.
TEST(TraceWriter, QueuingDoesNotWaitForTheOutput) {
  std::promise<void> release;
  const auto released = release.get_future().share();
  std::promise<void> firstWriteStarted;
  std::mutex mutex;
  std::string written;
  bool waitedForRelease = false;
  {
    TraceWriter writer([&](const std::string& lines) {
      std::unique_lock lock(mutex);
      const bool first = written.empty();
      written += lines;
      lock.unlock();
      if (!first) return;
      firstWriteStarted.set_value();
      waitedForRelease = released.wait_for(10s) == std::future_status::ready;
    });
    writer.writeLine("first");
    ASSERT_EQ(firstWriteStarted.get_future().wait_for(10s), std::future_status::ready);
    // Were queuing to wait for the output, the output would give up waiting first.
    for (int i = 0; i < 100; ++i) writer.writeLine("line " + std::to_string(i));
    release.set_value();
  }
  EXPECT_TRUE(waitedForRelease);
  std::string expected = "first\n";
  for (int i = 0; i < 100; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(written, expected);
}

// An output whose first write is stuck until the test lets it go, and which the test can wait
// on for a line.
class StuckOutput {
 public:
  TraceWriter::Sink sink() {
    return [this](const std::string& lines) {
      std::unique_lock lock(mutex_);
      const bool first = written_.empty();
      written_ += lines;
      changed_.notify_all();
      if (first) changed_.wait(lock, [this] { return released_; });
    };
  }
  bool waitFor(const std::string& line) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s,
                             [&] { return written_.find(line + "\n") != written_.npos; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    std::istringstream in(written_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string written_;
  bool released_ = false;
};

constexpr std::size_t smallRing = 1024;
constexpr int linesQueued = 100;

// While the output is stuck, a ring of a few dozen lines fills up: the lines that fit come out
// in order, the rest are dropped, and the count of them is said in their place, once, either
// before the next line that finds room or when the writer stops.
TEST(TraceWriter, SaysHowManyLinesAFullRingDropped) {
  for (const bool lineAfterwards : {true, false}) {
    SCOPED_TRACE(lineAfterwards ? "a line afterwards" : "stopped at once");
    StuckOutput output;
    {
      TraceWriter writer(output.sink(), smallRing);
      writer.writeLine("first");
      ASSERT_TRUE(output.waitFor("first"));
      for (int i = 0; i < linesQueued; ++i) writer.writeLine("line " + std::to_string(i));
      output.release();
      if (lineAfterwards) {
        // All the lines that fitted are written in one go, and the ring is empty again.
        ASSERT_TRUE(output.waitFor("line 0"));
        writer.writeLine("after");
      }
    }
    const auto lines = output.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "first");
    std::size_t kept = 0;
    while (kept + 1 < lines.size() && lines[kept + 1] == "line " + std::to_string(kept)) ++kept;
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, static_cast<std::size_t>(linesQueued));
    std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(kept + 1),
                                  lines.end());
    std::vector<std::string> expected{"trace: " + std::to_string(linesQueued - kept) +
                                      " lines dropped"};
    if (lineAfterwards) expected.push_back("after");
    EXPECT_EQ(rest, expected);
  }
}

// A line that could never fit the ring, longer than half of it, is dropped, never waited for.
TEST(TraceWriter, DropsALineLongerThanHalfTheRing) {
  std::string written;
  {
    TraceWriter writer([&](const std::string& lines) { written += lines; }, smallRing);
    writer.writeLine("before");
    writer.writeLine(std::string(smallRing / 2 + 1, 'x'));
    writer.take(Direction::received, hostlink::IDRV_SET_SLOT, 5, 0, std::string(smallRing, 'y'));
    writer.writeLine(std::string(smallRing / 4, 'z'));
  }
  EXPECT_EQ(written, "before\ntrace: 2 lines dropped\n" + std::string(smallRing / 4, 'z') + "\n");
}

// The ring is written round many times over: records that wrap at its end come out whole. The
// test lets the writer catch up every few records, so that none is dropped.
TEST(TraceWriter, KeepsEveryLineAsTheRingGoesRound) {
  std::mutex mutex;
  std::condition_variable changed;
  std::string written;
  std::string expected;
  {
    TraceWriter writer(
        [&](const std::string& lines) {
          std::lock_guard lock(mutex);
          written += lines;
          changed.notify_all();
        },
        smallRing);
    for (int i = 0; i < 1000; ++i) {
      const auto wParam = static_cast<platform::WParam>(i);
      const std::string text(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
      writer.take(Direction::sent, hostlink::IDRV_SLOT_REQUEST, wParam, 0, text);
      expected += "trace " +
                  describe({Direction::sent, hostlink::IDRV_SLOT_REQUEST, wParam, 0, text}) + "\n";
      if (i % 4 != 3) continue;
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return written.size() >= expected.size(); }));
    }
  }
  EXPECT_EQ(written, expected);
}

// After a quiet spell the writer sleeps until a line wakes it; the line comes out then, not
// only when the writer stops, nor when it would look again of its own accord, an hour later.
TEST(TraceWriter, ALineAfterAQuietSpellWakesTheWriter) {
  std::mutex mutex;
  std::condition_variable changed;
  std::string written;
  const auto waitFor = [&](const std::string& line) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return written.find(line) != written.npos; });
  };
  TraceWriter writer(
      [&](const std::string& lines) {
        std::lock_guard lock(mutex);
        written += lines;
        changed.notify_all();
      },
      TraceWriter::defaultCapacity, std::chrono::hours(1));
  writer.writeLine("one");
  ASSERT_TRUE(waitFor("one\n"));
  std::this_thread::sleep_for(100ms);
  writer.writeLine("two");
  EXPECT_TRUE(waitFor("two\n"));
}

}  // namespace
}  // namespace host
