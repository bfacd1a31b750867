// Building and reading the interface library's copy-data records, for both of its ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interface_protocol.h"
#include "platform.h"

namespace host::interface {

struct Record {
  Header header;
  std::vector<char> text;  // header.length bytes
};

std::vector<char> encode(const Header& header, const char* text);
// Nothing unless the record carries the tag, and its header and text fit the bytes it has.
std::optional<Record> decode(const platform::CopyDataRecord* record, std::uintptr_t tag);
// The text up to its first NUL, never past its length.
std::string textOf(const Record& record);
// Sends the bytes to a window as WM_COPYDATA from the given window.
platform::MessageResult sendRecord(platform::WindowHandle to, platform::WindowHandle from,
                                   std::uintptr_t tag, std::vector<char>& bytes);

}  // namespace host::interface
