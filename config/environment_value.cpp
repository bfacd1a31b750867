#include "environment_value.h"

#include <algorithm>
#include <utility>

#include "platform.h"

namespace config {

EnvironmentValue::EnvironmentValue(const char* name) : EnvironmentValue() {
  readTogether(std::span(&name, 1), std::span(this, 1));
}

void EnvironmentValue::readTogether(std::span<const char* const> names,
                                    std::span<EnvironmentValue> values) {
  // As many as a lookup reads at once; more take further passes.
  constexpr std::size_t perPass = 4;
  for (std::size_t first = 0; first < names.size(); first += perPass) {
    const auto count = std::min(perPass, names.size() - first);
    std::array<platform::EnvironmentRead, perPass> reads;
    for (std::size_t i = 0; i < count; ++i) {
      auto& value = values[first + i];
      reads[i] = {names[first + i], value.short_.data(), value.short_.size(), std::nullopt};
    }
    platform::environmentVariables(std::span(reads.data(), count));
    for (std::size_t i = 0; i < count; ++i)
      values[first + i].take(names[first + i], reads[i].length);
  }
}

void EnvironmentValue::take(const char* name, std::optional<std::size_t> length) {
  defined_ = spilled_ = false;
  length_ = 0;
  if (!length) {
    short_[0] = '\0';
    return;
  }
  if (*length < short_.size()) {
    defined_ = true;
    length_ = *length;
    return;
  }
  // The variable may have changed since: what the second read finds counts, undefined too.
  short_[0] = '\0';
  auto value = platform::environmentVariable(name);
  if (!value) return;
  defined_ = true;
  spilled_ = true;
  long_ = *std::move(value);
  length_ = long_.size();
}

}  // namespace config
