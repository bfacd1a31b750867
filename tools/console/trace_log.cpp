#include "trace_log.h"

#include <algorithm>

#include "host_messages.h"

namespace console {

namespace {

LogLine lineOf(const host::TraceEntry& entry, const std::string& origin) {
  LogLine line{origin + host::describe(entry), {}, entry};
  if (entry.direction == host::Direction::received &&
      entry.id == hostlink::IDRV_CLIENT_MESSAGE_OUT) {
    line.message = entry.text;
  }
  return line;
}

}  // namespace

void TraceLog::add(const host::TraceEntry& entry, const std::string& origin) {
  auto line = lineOf(entry, origin);
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    if (lines_.size() > kept) {
      lines_.pop_front();
      ++first_;
    }
  }
  added_.notify_all();
}

void TraceLog::prepend(const std::vector<host::TraceEntry>& earlier) {
  std::lock_guard lock(mutex_);
  // The longest end of `earlier` that the log begins with.
  std::size_t overlap = std::min(earlier.size(), lines_.size());
  for (; overlap > 0; --overlap) {
    bool same = true;
    for (std::size_t at = 0; at < overlap && same; ++at) {
      same = earlier[earlier.size() - overlap + at] == lines_[at].entry;
    }
    if (same) break;
  }
  for (auto at = earlier.size() - overlap; at > 0; --at) {
    lines_.push_front(lineOf(earlier[at - 1], {}));
  }
}

std::size_t TraceLog::end() const {
  std::lock_guard lock(mutex_);
  return first_ + lines_.size();
}

std::optional<std::pair<std::size_t, LogLine>> TraceLog::waitFor(const std::regex& pattern,
                                                                 Field field, std::size_t from,
                                                                 Clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  for (auto next = std::max(from, first_);;) {
    for (; next < first_ + lines_.size(); ++next) {
      const auto& line = lines_[next - first_];
      const auto& searched = field == Field::text ? line.text : line.message;
      if ((field == Field::text || !line.message.empty()) && std::regex_search(searched, pattern)) {
        return std::pair(next, line);
      }
    }
    if (added_.wait_until(lock, deadline) == std::cv_status::timeout &&
        next == first_ + lines_.size()) {
      return std::nullopt;
    }
    next = std::max(next, first_);
  }
}

std::vector<LogLine> TraceLog::since(std::size_t from) const {
  std::lock_guard lock(mutex_);
  std::vector<LogLine> lines;
  for (auto at = std::max(from, first_); at < first_ + lines_.size(); ++at) {
    lines.push_back(lines_[at - first_]);
  }
  return lines;
}

std::string TraceLog::summary(std::size_t from) const {
  const auto lines = since(from);
  if (lines.empty()) return "nothing arrived";
  std::string text = std::to_string(lines.size()) + " trace lines arrived, the last:";
  const auto shown = std::min<std::size_t>(lines.size(), 5);
  for (auto at = lines.size() - shown; at < lines.size(); ++at) text += "\n    " + lines[at].text;
  return text;
}

}  // namespace console
