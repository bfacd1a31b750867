// Writes a program's output lines, the trace's among them, on a thread of its own, so that the
// thread that handles the messages never waits for the output: it only queues the entry, and
// the writer describes it and writes it later, together with whatever else has queued meanwhile.
// Lines come out in the order they were given, trace or not.
//
// While messages keep coming the writer looks for more every millisecond, and whoever queues
// wakes nobody; only the first line after a quiet spell wakes it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "trace.h"

namespace host {

class TraceWriter {
 public:
  // Called on the writer's thread with one or more whole lines, each ending in '\n'.
  using Sink = std::function<void(const std::string& lines)>;

  explicit TraceWriter(Sink sink);
  // Writes everything still queued first.
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // "trace " and the entry as describe() gives it.
  void writeTrace(const TraceEntry& entry);
  void writeLine(std::string line);

 private:
  struct Queued {
    bool traced = false;
    TraceEntry entry;
    std::string line;
  };

  void queue(Queued queued);
  void run();
  // The lines of a batch, in order, each ending in '\n'.
  static void appendLines(std::string& lines, const std::vector<Queued>& batch);

  Sink sink_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Queued> queued_;
  bool idle_ = false;  // the writer sleeps until woken
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host
