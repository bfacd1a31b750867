#include "interface_records.h"

#include <algorithm>
#include <cstring>

namespace host::interface {

std::vector<char> encode(const Header& header, const char* text) {
  std::vector<char> bytes(sizeof header + static_cast<std::size_t>(header.length));
  std::memcpy(bytes.data(), &header, sizeof header);
  if (header.length > 0) std::memcpy(bytes.data() + sizeof header, text, header.length);
  return bytes;
}

std::optional<Record> decode(const platform::CopyDataRecord* record, std::uintptr_t tag) {
  if (!record || record->data != tag || !record->bytes || record->size < sizeof(Header)) {
    return std::nullopt;
  }
  Record decoded;
  std::memcpy(&decoded.header, record->bytes, sizeof decoded.header);
  const auto length = decoded.header.length;
  if (length < 0 || length > maximumLength || record->size != sizeof(Header) + length) {
    return std::nullopt;
  }
  const auto* text = static_cast<const char*>(record->bytes) + sizeof(Header);
  decoded.text.assign(text, text + length);
  return decoded;
}

std::string textOf(const Record& record) {
  const auto end = std::find(record.text.begin(), record.text.end(), '\0');
  return std::string(record.text.begin(), end);
}

platform::MessageResult sendRecord(platform::WindowHandle to, platform::WindowHandle from,
                                   std::uintptr_t tag, std::vector<char>& bytes) {
  platform::CopyDataRecord record{tag, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  return platform::sendMessage(to, platform::message::copyData,
                               reinterpret_cast<platform::WParam>(from),
                               reinterpret_cast<platform::LParam>(&record));
}

}  // namespace host::interface
