// Building and reading the interface library's copy-data records, for both of its ends. A record
// carries its header and the meaningful part of the buffer it stands for: the text through its
// NUL, or the whole buffer when it holds no NUL. The header's length is the buffer's size, which
// the receiver restores, with zeros after what was carried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "interface_protocol.h"
#include "platform.h"

namespace host::interface {

// A received record. Its text stays in the sender's bytes: valid only while the record is
// being handled.
struct RecordView {
  Header header;
  const char* text = nullptr;
  std::size_t size = 0;  // at most header.length
};

// A record as it is sent, built on the sender's stack: a send allocates nothing.
struct OutgoingRecord {
  char bytes[sizeof(Header) + maximumLength];
  std::uint32_t size = 0;
};

// How much of a buffer of `length` bytes a record carries.
std::size_t carriedSize(const char* buffer, std::size_t length);
// The header and the first `size` bytes of `text`, at most maximumLength of them.
void encode(const Header& header, const char* text, std::size_t size, OutgoingRecord& record);
// Nothing unless the record carries the tag, a whole header, a length from 0 to maximumLength
// and no more text than that length.
std::optional<RecordView> decode(const platform::CopyDataRecord* record, std::uintptr_t tag);
// The text up to its first NUL, never past what the record carries.
std::string_view textOf(const RecordView& record);
// Sends the bytes to a window as WM_COPYDATA from the given window.
platform::MessageResult sendRecord(platform::WindowHandle to, platform::WindowHandle from,
                                   std::uintptr_t tag, OutgoingRecord& record);

}  // namespace host::interface
