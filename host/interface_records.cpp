#include "interface_records.h"

#include <algorithm>
#include <cstring>

namespace host::interface {

std::size_t carriedSize(const char* buffer, std::size_t length) {
  if (!buffer) return 0;
  const auto* end = static_cast<const char*>(std::memchr(buffer, '\0', length));
  return end ? static_cast<std::size_t>(end - buffer) + 1 : length;
}

void encode(const Header& header, const char* text, std::size_t size, OutgoingRecord& record) {
  const auto carried = std::min(size, static_cast<std::size_t>(maximumLength));
  std::memcpy(record.bytes, &header, sizeof header);
  if (carried > 0) std::memcpy(record.bytes + sizeof header, text, carried);
  record.size = static_cast<std::uint32_t>(sizeof header + carried);
}

std::optional<RecordView> decode(const platform::CopyDataRecord* record, std::uintptr_t tag) {
  if (!record || record->data != tag || !record->bytes || record->size < sizeof(Header)) {
    return std::nullopt;
  }
  RecordView view;
  std::memcpy(&view.header, record->bytes, sizeof view.header);
  const auto length = view.header.length;
  view.size = record->size - sizeof(Header);
  if (length < 0 || length > maximumLength || view.size > static_cast<std::size_t>(length)) {
    return std::nullopt;
  }
  view.text = static_cast<const char*>(record->bytes) + sizeof(Header);
  return view;
}

std::string_view textOf(const RecordView& record) {
  const auto* end = static_cast<const char*>(std::memchr(record.text, '\0', record.size));
  return {record.text, end ? static_cast<std::size_t>(end - record.text) : record.size};
}

platform::MessageResult sendRecord(platform::WindowHandle to, platform::WindowHandle from,
                                   std::uintptr_t tag, OutgoingRecord& record) {
  platform::CopyDataRecord copyRecord{tag, record.size, record.bytes};
  return platform::sendMessage(to, platform::message::copyData,
                               reinterpret_cast<platform::WParam>(from),
                               reinterpret_cast<platform::LParam>(&copyRecord));
}

}  // namespace host::interface
