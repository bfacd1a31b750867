#include "copy_data_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hostlink {

std::uintptr_t copyDataWord(unsigned message, std::uintptr_t low) {
  return (static_cast<std::uintptr_t>(message & 0xFFFF) << 16) | (low & 0xFFFF);
}

std::uint32_t readValueBlock(const platform::CopyDataRecord& record) {
  char digits[valueBlockSize + 1] = {};
  if (record.bytes) std::memcpy(digits, record.bytes, std::min(record.size, valueBlockSize));
  unsigned long value = 0;
  if (std::sscanf(digits, "%08lx", &value) != 1) value = 0;
  return static_cast<std::uint32_t>(value);
}

void writeValueBlock(char (&block)[valueBlockSize], std::uint32_t value) {
  std::snprintf(block, sizeof block, "%08lx", static_cast<unsigned long>(value));
}

void copyLikeStrncpy(char* target, const char* source, std::size_t sourceSize, std::size_t count) {
  const auto bounded = std::min(sourceSize, count);
  const auto* end = static_cast<const char*>(std::memchr(source, '\0', bounded));
  const auto length = end ? static_cast<std::size_t>(end - source) : bounded;
  std::memcpy(target, source, length);
  std::memset(target + length, 0, count - length);
}

void copyTextBlock(const platform::CopyDataRecord& record, char* block) {
  std::memset(block, 0, textBlockSize);
  if (record.bytes) std::memcpy(block, record.bytes, std::min(record.size, textBlockSize));
}

}  // namespace hostlink
