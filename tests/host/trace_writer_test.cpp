// The writer that takes a program's output off the message path: lines come out whole and in
// the order given, trace entries described, everything queued is written before it goes, and
// queuing never waits for the output.
#include "trace_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>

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

}  // namespace
}  // namespace host
