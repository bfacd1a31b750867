#include "trace_writer.h"

#include <chrono>
#include <utility>

namespace host {
namespace {

// How long the writer waits for more before it writes what it has, and how many such waits
// that find nothing make a quiet spell.
constexpr auto pollInterval = std::chrono::milliseconds(1);
constexpr int quietPolls = 20;

}  // namespace

TraceWriter::TraceWriter(Sink sink) : sink_(std::move(sink)), thread_([this] { run(); }) {}

TraceWriter::~TraceWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TraceWriter::writeTrace(const TraceEntry& entry) { queue(Queued{true, entry, {}}); }

void TraceWriter::writeLine(std::string line) { queue(Queued{false, {}, std::move(line)}); }

void TraceWriter::queue(Queued queued) {
  bool wakeWriter = false;
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(queued));
    wakeWriter = std::exchange(idle_, false);
  }
  if (wakeWriter) wake_.notify_one();
}

void TraceWriter::appendLines(std::string& lines, const std::vector<Queued>& batch) {
  for (const auto& queued : batch) {
    if (queued.traced) {
      lines += "trace ";
      lines += describe(queued.entry);
    } else {
      lines += queued.line;
    }
    lines += '\n';
  }
}

void TraceWriter::run() {
  std::vector<Queued> batch;
  std::string lines;
  int emptyPolls = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queued_.empty()) {
      if (stopping_) return;
      if (emptyPolls < quietPolls) {
        ++emptyPolls;
        wake_.wait_for(lock, pollInterval);
      } else {
        idle_ = true;
        wake_.wait(lock, [this] { return !idle_ || stopping_; });
        idle_ = false;
      }
      continue;
    }
    emptyPolls = 0;
    batch.swap(queued_);
    lock.unlock();
    lines.clear();
    appendLines(lines, batch);
    batch.clear();
    sink_(lines);
    lock.lock();
  }
}

}  // namespace host
