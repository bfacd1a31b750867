// An environment variable's value as the configuration reads it at every lookup: on the stack
// when it fits, as the configuration's values do (a root, a system name, a number), so that
// reading it allocates nothing; a longer one comes out whole, in a string of its own.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace config {

class EnvironmentValue {
 public:
  explicit EnvironmentValue(const char* name);
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

  bool defined() const { return defined_; }
  // Empty when the variable is not defined.
  const char* c_str() const { return spilled_ ? long_.c_str() : short_.data(); }
  std::string_view view() const { return {c_str(), length_}; }

 private:
  // A Windows path with its terminator.
  static constexpr std::size_t shortCapacity = 260;

  std::array<char, shortCapacity> short_{};
  std::string long_;
  std::size_t length_ = 0;
  bool defined_ = false;
  bool spilled_ = false;
};

}  // namespace config
