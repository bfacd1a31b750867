// A session of the console kept as text, one event per line, so that it can be read, compared
// and replayed against another driver. docs/recording.md describes the format:
//
//   zelt-recording 1
//   <ms> command <line>                              a command, as typed
//   <ms> answer <line>                               a line the command wrote
//   <ms> received|sent <message> <wParam> <lParam> "<text>"   a protocol message
//   <ms> end
//
// <ms> is the time since the session started, in milliseconds with three decimals.
#pragma once

#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "command_runner.h"
#include "trace.h"

namespace console {

struct RecordedEvent {
  enum class Kind { command, answer, message, end };
  double timeMs = 0;
  Kind kind = Kind::message;
  std::string line;        // of a command or an answer
  host::TraceEntry entry;  // of a message
  bool operator==(const RecordedEvent&) const = default;
};

std::string formatEvent(const RecordedEvent& event);

struct Recording {
  std::vector<RecordedEvent> events;
};

// The recording, or the first fault, as "line N: why".
std::variant<Recording, std::string> parseRecording(std::istream& in);

// Writes a session as it happens: every protocol message both ways (from the host's trace
// listener) and every command with its answers (as a command observer). Safe from any thread.
class Recorder final : public CommandObserver {
 public:
  explicit Recorder(std::ostream& out);
  void traceAdded(const host::TraceEntry& entry);
  void commandStarted(const std::string& line) override;
  void commandFinished(const std::string& line, const CommandReply& reply) override;
  // Writes the end; nothing is written after it.
  void finish();

 private:
  double nowMs() const;
  void writeLocked(const RecordedEvent& event);

  std::ostream& out_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  bool finished_ = false;
};

}  // namespace console
