// A settings file's path, built from parts on the stack: a path that Windows can open is at most
// a few hundred characters, so building one allocates nothing. A longer one (say, from very long
// environment values) still comes out whole, in a string of its own.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace config {

class PathText {
 public:
  PathText() = default;
  PathText(const PathText&) = delete;
  PathText& operator=(const PathText&) = delete;

  void append(std::string_view part);
  // Keeps the first `length` characters, e.g. the root before another file's name is appended.
  void truncate(std::size_t length);
  std::size_t size() const { return size_; }
  const char* c_str() const { return spilled() ? long_.c_str() : short_.data(); }
  std::string_view view() const { return {c_str(), size_}; }

 private:
  static constexpr std::size_t shortCapacity = 640;
  bool spilled() const { return size_ >= shortCapacity; }

  std::array<char, shortCapacity> short_{};
  std::string long_;
  std::size_t size_ = 0;
};

}  // namespace config
