// The host's end of the copy-data route: it answers every copy-data message of a client with
// IDRV_COPYDATA_REPLY, and wraps messages of its own to a client the same way.
#include <algorithm>
#include <cstring>
#include <utility>

#include "copy_data_record.h"
#include "host_emulator.h"
#include "host_messages.h"

namespace host {
namespace {

using namespace hostlink;
using platform::MessageId;
using platform::MessageResult;
using platform::WindowHandle;
using platform::WParam;

std::string_view textUpToNul(const char (&block)[textBlockSize]) {
  return std::string_view(block, strnlen(block, sizeof block));
}

std::string textOfRecord(const platform::CopyDataRecord& record) {
  char block[textBlockSize];
  copyTextBlock(record, block);
  return std::string(textUpToNul(block));
}

void copyTextOnly(const platform::CopyDataRecord& record, char (&block)[textBlockSize]) {
  if (!record.bytes) {
    std::memset(block, 0, sizeof block);
    return;
  }
  copyLikeStrncpy(block, static_cast<const char*>(record.bytes),
                  std::min(record.size, textBlockSize), sizeof block);
}

}  // namespace

MessageResult HostEmulator::protocolCopyDataFrom(WindowHandle sender,
                                                 const platform::CopyDataRecord& record) {
  const auto id = copyDataMessage(record);
  const auto wParam = copyDataLow(record);
  // The interface library's records, and anything else that is no message of the protocol.
  if (!isHostMessage(id)) return 0;
  if (id == IDRV_COPYDATA_REPLY) {
    CopyDataAnswer answer{static_cast<MessageResult>(wParam),
                          isValueForm(record) ? std::string() : textOfRecord(record)};
    trace_.add({Direction::received, id, wParam, 0, answer.text});
    if (awaitedAnswer_) *awaitedAnswer_ = std::move(answer);
    return 1;
  }
  if (isValueForm(record)) {
    const auto value = readValueBlock(record);
    trace_.add(Direction::received, id, wParam, static_cast<platform::LParam>(value));
    char block[valueBlockSize];
    writeValueBlock(block, value);
    const auto result = handle(id, wParam, static_cast<platform::LParam>(value)).value_or(0);
    return answerCopyData(sender, result, block, valueBlockSize, {});
  }
  if (setsSlot(id) && record.bytes && record.size == textBlockSize) {
    return slotFromCopyData(sender, id, wParam, record);
  }
  // What follows the text's NUL means nothing, so it is not read: the handler sees zeros there.
  char block[textBlockSize];
  copyTextOnly(record, block);
  trace_.add(Direction::received, id, wParam, 0, textUpToNul(block));
  const auto result =
      textMessage(deviceOf(sender), id, static_cast<int>(wParam), block, sizeof block);
  return answerCopyData(sender, result, block, textBlockSize, textUpToNul(block));
}

// A slot value is only read, so it is read where it came, and the whole block it came in is the
// answer, as the handler left it: the copy that other messages get would cost every setSlot.
MessageResult HostEmulator::slotFromCopyData(WindowHandle sender, MessageId id, WParam wParam,
                                             const platform::CopyDataRecord& record) {
  const auto* bytes = static_cast<const char*>(record.bytes);
  const std::string_view text(bytes, strnlen(bytes, textBlockSize));
  trace_.add(Direction::received, id, wParam, 0, text);
  const auto result = storeSlot(deviceOf(sender), id, static_cast<int>(wParam), text);
  return answerCopyData(sender, result, record.bytes, textBlockSize, text);
}

MessageResult HostEmulator::answerCopyData(WindowHandle sender, MessageResult result, void* block,
                                           std::uint32_t size, std::string_view text) {
  if (withholdingCopyDataAnswers_.load(std::memory_order_relaxed)) return 1;
  trace_.add(Direction::sent, IDRV_COPYDATA_REPLY, static_cast<WParam>(result) & 0xFFFF, 0, text);
  platform::CopyDataRecord answer{copyDataWord(IDRV_COPYDATA_REPLY, static_cast<WParam>(result)),
                                  size, block};
  platform::sendMessage(sender, platform::message::copyData, windowNumber(window_),
                        reinterpret_cast<platform::LParam>(&answer));
  return 1;
}

std::optional<CopyDataAnswer> HostEmulator::sendCopyDataRecord(WindowHandle client,
                                                               std::uintptr_t data,
                                                               std::uint32_t size,
                                                               const void* bytes) {
  std::optional<CopyDataAnswer> answer;
  auto* interrupted = std::exchange(awaitedAnswer_, &answer);
  platform::CopyDataRecord record{data, size, const_cast<void*>(bytes)};
  platform::sendMessage(client, platform::message::copyData, windowNumber(window_),
                        reinterpret_cast<platform::LParam>(&record));
  awaitedAnswer_ = interrupted;
  return answer;
}

std::optional<CopyDataAnswer> HostEmulator::sendByCopyData(WindowHandle client, MessageId id,
                                                           WParam wParam, const std::string& text) {
  trace_.add(Direction::sent, id, wParam & 0xFFFF, 0, text);
  char block[textBlockSize] = {};
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), textBlockSize), block);
  return sendCopyDataRecord(client, copyDataWord(id, wParam), textBlockSize, block);
}

std::optional<CopyDataAnswer> HostEmulator::sendValueByCopyData(WindowHandle client, MessageId id,
                                                                WParam wParam,
                                                                std::uint32_t value) {
  trace_.add(Direction::sent, id, wParam & 0xFFFF, static_cast<platform::LParam>(value));
  char block[valueBlockSize];
  writeValueBlock(block, value);
  return sendCopyDataRecord(client, copyDataWord(id, wParam), valueBlockSize, block);
}

}  // namespace host
