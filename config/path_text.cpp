#include "path_text.h"

#include <cstring>

namespace config {

void PathText::append(std::string_view part) {
  const auto grown = size_ + part.size();
  if (grown < shortCapacity) {
    std::memcpy(short_.data() + size_, part.data(), part.size());
    short_[grown] = '\0';
  } else {
    if (!spilled()) long_.assign(short_.data(), size_);
    long_.append(part);
  }
  size_ = grown;
}

void PathText::truncate(std::size_t length) {
  if (length >= size_) return;
  if (spilled() && length < shortCapacity) std::memcpy(short_.data(), long_.data(), length);
  if (length < shortCapacity) {
    short_[length] = '\0';
  } else {
    long_.resize(length);
  }
  size_ = length;
}

}  // namespace config
