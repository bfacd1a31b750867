// The copy-data record of the protocol, as both ends build and read it: the message number and
// the low 16 bits of its wParam in the data word, and a block in the text form (512 bytes that
// begin with a NUL-terminated text) or the value form (16 bytes: eight hexadecimal digits).
#pragma once

#include <cstdint>

#include "platform.h"

namespace hostlink {

inline constexpr std::uint32_t textBlockSize = 512;
inline constexpr std::uint32_t valueBlockSize = 16;

// Only 16 bits of each travel.
std::uintptr_t copyDataWord(unsigned message, std::uintptr_t low);
inline unsigned copyDataMessage(const platform::CopyDataRecord& record) {
  return static_cast<unsigned>((record.data >> 16) & 0xFFFF);
}
inline platform::WParam copyDataLow(const platform::CopyDataRecord& record) {
  return record.data & 0xFFFF;
}
// A record of 16 bytes is in the value form; any other size means the text form.
inline bool isValueForm(const platform::CopyDataRecord& record) {
  return record.size == valueBlockSize;
}

// The value of a value-form block, read within its 16 bytes; 0 when it holds no hexadecimal
// digits or no block at all.
std::uint32_t readValueBlock(const platform::CopyDataRecord& record);
// "%08lx" and a NUL.
void writeValueBlock(char (&block)[valueBlockSize], std::uint32_t value);
// strncpy's rule: the text up to its NUL, then NULs up to the count; nothing past `sourceSize`
// bytes of the source is read, so a text without a NUL stays within its block.
void copyLikeStrncpy(char* target, const char* source, std::size_t sourceSize, std::size_t count);
// The record's block into `block`, textBlockSize bytes of the receiver's own, zeroed beyond
// what the record carries, whatever its size or pointer.
void copyTextBlock(const platform::CopyDataRecord& record, char* block);

}  // namespace hostlink
