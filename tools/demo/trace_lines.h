// The trace lines a demo host has reported so far, searchable from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace demo {

class TraceLines {
 public:
  void add(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  // The first line that contains the text, or an empty one.
  std::string find(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.find(text) != std::string::npos) return line;
    }
    return {};
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace demo
