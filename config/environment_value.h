// An environment variable's value as the configuration reads it at every lookup: on the stack
// when it fits, as the configuration's values do (a root, a system name, a number), so that
// reading it allocates nothing; a longer one comes out whole, in a string of its own. The
// variables a lookup needs are read together, in one pass over the environment.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace config {

class EnvironmentValue {
 public:
  // Not defined, until read.
  EnvironmentValue() { short_[0] = '\0'; }
  explicit EnvironmentValue(const char* name);
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

  // Each variable of `names` into the value of the same place in `values`.
  static void readTogether(std::span<const char* const> names, std::span<EnvironmentValue> values);

  bool defined() const { return defined_; }
  // Empty when the variable is not defined.
  const char* c_str() const { return spilled_ ? long_.c_str() : short_.data(); }
  std::string_view view() const { return {c_str(), length_}; }

 private:
  // A Windows path with its terminator. Left unset: only what a read writes is ever looked at.
  static constexpr std::size_t shortCapacity = 260;

  void take(const char* name, std::optional<std::size_t> length);

  std::array<char, shortCapacity> short_;
  std::string long_;
  std::size_t length_ = 0;
  bool defined_ = false;
  bool spilled_ = false;
};

}  // namespace config
