#include "recording.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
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

std::optional<long long> signedNumber(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const auto value = std::strtoll(word.c_str(), &end, 10);
  if (*end || errno) return std::nullopt;
  return value;
}

// Exactly as the recorder writes it: one 0x, then 1 to 16 hexadecimal digits. strtoull would
// also take a second 0x, a sign or leading blanks, which no recording holds.
std::optional<unsigned long long> hexNumber(const std::string& word) {
  if (word.size() < 3 || word.size() > 18 || word.compare(0, 2, "0x") != 0) return std::nullopt;
  unsigned long long value = 0;
  for (std::size_t i = 2; i < word.size(); ++i) {
    const int digit = hexDigit(word[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

std::string notHex(const char* field, const std::string& word) {
  return std::string(field) + " \"" + word + "\" is not 0x and 1 to 16 hexadecimal digits";
}

// A recording made where a message's numbers are 64 bits wide can hold values this build's
// window messages cannot carry; replaying them cut would replay a different message.
std::string tooWide(const char* field, const std::string& word) {
  return std::string(field) + " \"" + word + "\" is wider than this build's " +
         std::to_string(8 * sizeof(platform::WParam)) + " bits";
}

// The entry, or why the fields are none.
std::variant<host::TraceEntry, std::string> messageOfFields(const std::string& direction,
                                                            std::istringstream& fields) {
  std::string name, wParam, lParam;
  if (!(fields >> name >> wParam >> lParam)) return std::string("a field is missing");
  std::string rest;
  std::getline(fields >> std::ws, rest);
  std::optional<platform::MessageId> id;
  if (const auto named = hostlink::messageNumber(name.c_str())) {
    id = named;
  } else if (name.rfind("0x", 0) == 0) {
    const auto number = hexNumber(name);
    if (!number || *number > 0xFFFFFFFFu) return notHex("the message number", name);
    id = static_cast<platform::MessageId>(*number);
  }
  if (!id) return "\"" + name + "\" is no message name";
  const auto w = hexNumber(wParam);
  if (!w) return notHex("wParam", wParam);
  if (*w > std::numeric_limits<platform::WParam>::max()) return tooWide("wParam", wParam);
  const auto l = signedNumber(lParam);
  if (l && (*l < std::numeric_limits<platform::LParam>::min() ||
            *l > std::numeric_limits<platform::LParam>::max()))
    return tooWide("lParam", lParam);
  const auto text = unquoted(rest);
  if (!l || !text) return std::string();
  return host::TraceEntry{
      direction == "received" ? host::Direction::received : host::Direction::sent, *id,
      static_cast<platform::WParam>(*w), static_cast<platform::LParam>(*l), *text};
}

// The event, or why the line is none: a reason, or empty where the line says it well enough.
std::variant<RecordedEvent, std::string> parseLine(const std::string& line) {
  std::istringstream fields(line);
  std::string time, kind;
  if (!(fields >> time >> kind)) return std::string();
  char* end = nullptr;
  const double ms = std::strtod(time.c_str(), &end);
  if (*end || !(ms >= 0) || ms > 1e12) return std::string();
  RecordedEvent event{ms, RecordedEvent::Kind::message, {}, {}};
  if (kind == "command" || kind == "answer") {
    event.kind = kind == "command" ? RecordedEvent::Kind::command : RecordedEvent::Kind::answer;
    fields.get();  // the one blank before the line, which keeps its own blanks
    std::getline(fields, event.line);
    return event;
  }
  if (kind == "end") {
    std::string more;
    if (fields >> more) return std::string();
    event.kind = RecordedEvent::Kind::end;
    return event;
  }
  if (kind != "received" && kind != "sent") return std::string();
  auto entry = messageOfFields(kind, fields);
  if (auto* why = std::get_if<std::string>(&entry)) return std::move(*why);
  event.entry = std::get<host::TraceEntry>(std::move(entry));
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
    auto parsed = parseLine(line);
    const auto at = "line " + std::to_string(number) + ": ";
    if (const auto* why = std::get_if<std::string>(&parsed)) {
      return at + "cannot read \"" + line + "\"" + (why->empty() ? "" : ": " + *why);
    }
    if (ended) return at + "more after the end";
    auto& event = std::get<RecordedEvent>(parsed);
    ended = event.kind == RecordedEvent::Kind::end;
    recording.events.push_back(std::move(event));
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
