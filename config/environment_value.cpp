#include "environment_value.h"

#include <utility>

#include "platform.h"

namespace config {

EnvironmentValue::EnvironmentValue(const char* name) {
  const auto length = platform::environmentVariable(name, short_.data(), short_.size());
  if (!length) return;
  if (*length < short_.size()) {
    defined_ = true;
    length_ = *length;
    return;
  }
  // The variable may have changed since: what the second read finds counts, undefined too.
  auto value = platform::environmentVariable(name);
  if (!value) return;
  defined_ = true;
  spilled_ = true;
  long_ = *std::move(value);
  length_ = long_.size();
}

}  // namespace config
