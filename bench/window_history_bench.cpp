// What a broadcast and a thread's end cost in a process that has made and destroyed many windows
// before, against the same in a process with no such history: both should cost what the live
// windows cost. Each runs on a window table of its own, so that one history cannot leak into the
// other's figure, with the same live windows in both.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "summary.h"
#include "thread_queue.h"
#include "window_table.h"

namespace bench {
namespace {

using platform::posix::ThreadQueue;
using platform::posix::WindowSpec;
using platform::posix::WindowTable;

constexpr int history = 100000;
constexpr int liveTopLevel = 50;
constexpr int windowsOfTheEndingThread = 10;

[[maybe_unused]] const bool figures =
    compareTimes("broadcast after 100000 windows came and went", "broadcastTargets/100000",
                 "broadcastTargets/0", atMost(1.5)) &&
    compareTimes("thread end after 100000 windows came and went", "threadEnd/100000", "threadEnd/0",
                 atMost(1.5));

platform::MessageResult PLATFORM_CALLBACK ignore(platform::WindowHandle, platform::MessageId,
                                                 platform::WParam, platform::LParam) {
  return 0;
}

class TableWithHistory {
 public:
  explicit TableWithHistory(int windowsThatCameAndWent) {
    for (int i = 0; i < windowsThatCameAndWent; ++i) table_->remove(add(others_.get()));
    for (int i = 0; i < liveTopLevel; ++i) add(others_.get());
  }

  platform::WindowHandle add(ThreadQueue* owner) {
    return table_->add(
        WindowSpec{"BenchHistory", ignore, 0, platform::WindowKind::hiddenTopLevel, owner});
  }
  WindowTable& table() { return *table_; }
  ThreadQueue* endingThread() { return ending_.get(); }

 private:
  std::unique_ptr<WindowTable> table_ = std::make_unique<WindowTable>();
  std::unique_ptr<ThreadQueue> others_ = std::make_unique<ThreadQueue>();
  std::unique_ptr<ThreadQueue> ending_ = std::make_unique<ThreadQueue>();
};

void broadcastTargets(benchmark::State& state) {
  TableWithHistory tables(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto targets = tables.table().topLevelWindows();
    if (targets.size() != liveTopLevel) state.SkipWithError("a live window was missed");
  }
}
BENCHMARK(broadcastTargets)->Arg(0)->Arg(history);

void threadEnd(benchmark::State& state) {
  TableWithHistory tables(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int i = 0; i < windowsOfTheEndingThread; ++i) tables.add(tables.endingThread());
    const auto removed = tables.table().removeWindowsOf(tables.endingThread());
    if (removed.size() != windowsOfTheEndingThread) state.SkipWithError("a window was left");
  }
}
BENCHMARK(threadEnd)->Arg(0)->Arg(history);

}  // namespace
}  // namespace bench
