// What the host's trace has said during a session, line by line, for the steps that wait for a
// line or expect none: written by the host's thread, read and waited on by the script's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "trace.h"

namespace console {

struct LogLine {
  std::string text;     // as the trace describes the entry: "received IDRV_SET_SLOT ..."
  std::string message;  // the line of a client message the driver sent, else empty
  host::TraceEntry entry;
};

class TraceLog {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Field { text, message };

  // `origin` goes in front of each line, to tell the traces of several host windows apart.
  void add(const host::TraceEntry& entry, const std::string& origin = {});
  // Puts what the trace had kept before the log began in front of it. The entries at the end
  // of `earlier` that the log has already taken (those added while both were being read) are
  // taken once.
  void prepend(const std::vector<host::TraceEntry>& earlier);
  // The position after the last line.
  std::size_t end() const;
  // The first line from `from` on whose field the pattern finds, waiting until the deadline;
  // with its position.
  std::optional<std::pair<std::size_t, LogLine>> waitFor(const std::regex& pattern, Field field,
                                                         std::size_t from,
                                                         Clock::time_point deadline) const;
  // The lines from `from` on that are still kept.
  std::vector<LogLine> since(std::size_t from) const;
  // What arrived from `from` on, in a few lines: for a verdict that did not find what it wanted.
  std::string summary(std::size_t from) const;

 private:
  // A long session keeps the latest lines only.
  static constexpr std::size_t kept = 100000;

  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::deque<LogLine> lines_;
  std::size_t first_ = 0;  // position of lines_.front()
};

}  // namespace console
