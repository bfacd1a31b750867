#include "recording.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host_messages.h"
#include "message_line.h"

namespace console {
namespace {

constexpr const char* header = "zelt-recording 1";

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of a quoted field that is the rest of the line.
std::optional<std::string> unquoted(const std::string& field) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    if (field[i] == '"') return std::nullopt;
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    if (++i + 1 >= field.size()) return std::nullopt;
    if (field[i] == '"' || field[i] == '\\') {
      text += field[i];
    } else if (field[i] == 'x' && i + 3 < field.size() && hexDigit(field[i + 1]) >= 0 &&
               hexDigit(field[i + 2]) >= 0) {
      text += static_cast<char>(hexDigit(field[i + 1]) * 16 + hexDigit(field[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return text;
}

std::optional<unsigned long long> unsignedNumber(const std::string& word, int base) {
  if (word.empty() || word[0] == '-' || word[0] == '+') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const auto value = std::strtoull(word.c_str(), &end, base);
  if (*end || errno) return std::nullopt;
  return value;
}

std::optional<long long> signedNumber(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const auto value = std::strtoll(word.c_str(), &end, 10);
  if (*end || errno) return std::nullopt;
  return value;
}

std::optional<platform::MessageId> messageOf(const std::string& word) {
  if (const auto named = hostlink::messageNumber(word.c_str())) return named;
  if (word.rfind("0x", 0) != 0) return std::nullopt;
  const auto number = unsignedNumber(word.substr(2), 16);
  if (!number || *number > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<platform::MessageId>(*number);
}

std::optional<host::TraceEntry> messageOfFields(const std::string& direction,
                                                std::istringstream& fields) {
  std::string name, wParam, lParam;
  if (!(fields >> name >> wParam >> lParam) || wParam.rfind("0x", 0) != 0) return std::nullopt;
  std::string rest;
  std::getline(fields >> std::ws, rest);
  const auto id = messageOf(name);
  const auto w = unsignedNumber(wParam.substr(2), 16);
  const auto l = signedNumber(lParam);
  const auto text = unquoted(rest);
  if (!id || !w || !l || !text) return std::nullopt;
  return host::TraceEntry{
      direction == "received" ? host::Direction::received : host::Direction::sent, *id,
      static_cast<platform::WParam>(*w), static_cast<platform::LParam>(*l), *text};
}

std::optional<RecordedEvent> parseLine(const std::string& line) {
  std::istringstream fields(line);
  std::string time, kind;
  if (!(fields >> time >> kind)) return std::nullopt;
  char* end = nullptr;
  const double ms = std::strtod(time.c_str(), &end);
  if (*end || !(ms >= 0) || ms > 1e12) return std::nullopt;
  RecordedEvent event{ms, RecordedEvent::Kind::message, {}, {}};
  if (kind == "command" || kind == "answer") {
    event.kind = kind == "command" ? RecordedEvent::Kind::command : RecordedEvent::Kind::answer;
    fields.get();  // the one blank before the line, which keeps its own blanks
    std::getline(fields, event.line);
    return event;
  }
  if (kind == "end") {
    std::string more;
    if (fields >> more) return std::nullopt;
    event.kind = RecordedEvent::Kind::end;
    return event;
  }
  if (kind != "received" && kind != "sent") return std::nullopt;
  const auto entry = messageOfFields(kind, fields);
  if (!entry) return std::nullopt;
  event.entry = *entry;
  return event;
}

}  // namespace

std::string formatEvent(const RecordedEvent& event) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f ", event.timeMs);
  switch (event.kind) {
    case RecordedEvent::Kind::command:
      return time + std::string("command ") + event.line;
    case RecordedEvent::Kind::answer:
      return time + std::string("answer ") + event.line;
    case RecordedEvent::Kind::end:
      return time + std::string("end");
    case RecordedEvent::Kind::message:
      break;
  }
  return time + host::messageLineStart(event.entry, "0x%04x", " 0x%llx %lld ") +
         quoted(event.entry.text);
}

std::variant<Recording, std::string> parseRecording(std::istream& in) {
  Recording recording;
  std::string line;
  if (!std::getline(in, line) || line != header) {
    return std::string("line 1: not a recording (it starts with \"") + header + "\")";
  }
  bool ended = false;
  for (int number = 2; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const auto event = parseLine(line);
    if (!event) return "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
    if (ended) return "line " + std::to_string(number) + ": more after the end";
    ended = event->kind == RecordedEvent::Kind::end;
    recording.events.push_back(*event);
  }
  if (!ended) return std::string("the recording has no end line: it was cut short");
  return recording;
}

Recorder::Recorder(std::ostream& out) : out_(out) { out_ << header << '\n'; }

double Recorder::nowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
      .count();
}

void Recorder::writeLocked(const RecordedEvent& event) {
  if (!finished_) out_ << formatEvent(event) << '\n';
}

void Recorder::traceAdded(const host::TraceEntry& entry) {
  RecordedEvent event{nowMs(), RecordedEvent::Kind::message, {}, entry};
  std::lock_guard lock(mutex_);
  writeLocked(event);
}

void Recorder::commandStarted(const std::string& line) {
  RecordedEvent event{nowMs(), RecordedEvent::Kind::command, line, {}};
  std::lock_guard lock(mutex_);
  writeLocked(event);
}

void Recorder::commandFinished(const std::string&, const CommandReply& reply) {
  const double time = nowMs();
  std::lock_guard lock(mutex_);
  for (const auto& text : reply.lines) writeLocked({time, RecordedEvent::Kind::answer, text, {}});
  out_.flush();
}

void Recorder::finish() {
  RecordedEvent event{nowMs(), RecordedEvent::Kind::end, {}, {}};
  std::lock_guard lock(mutex_);
  writeLocked(event);
  finished_ = true;
  out_.flush();
}

}  // namespace console
