#include "copy_data_route.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host_messages.h"

namespace hostlink {
namespace {

[[gnu::used]] extern const char zeltwm32Signature[] =
    "ZELT_SIG name=zeltwm32,type=LIB,version=4.1.1.0,date=2026-12-18,author=ZeltInfodriver team";

void storeAnswer(const platform::CopyDataRecord& record) {
  auto& area = replyArea();
  if (!isValueForm(record)) {
    if (record.bytes) {
      copyLikeStrncpy(area.replyText, static_cast<const char*>(record.bytes), record.size,
                      textBlockSize);
    } else {
      std::memset(area.replyText, 0, textBlockSize);
    }
  }
  area.replyResult = static_cast<std::int32_t>(copyDataLow(record));
  ++area.answersStored;
}

void answer(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
            platform::MessageResult result, void* block, std::uint32_t size) {
  platform::CopyDataRecord record{
      copyDataWord(IDRV_COPYDATA_REPLY, static_cast<std::uintptr_t>(result)), size, block};
  platform::sendMessage(senderWindow, platform::message::copyData, windowNumber(ownWindow),
                        reinterpret_cast<platform::LParam>(&record));
}

// A value-form message is answered with the value that came with it.
void answerValue(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                 platform::MessageResult result, std::uint32_t value) {
  char valueText[valueBlockSize];
  writeValueBlock(valueText, value);
  answer(ownWindow, senderWindow, result, valueText, valueBlockSize);
}

void deliverValue(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                  const platform::CopyDataRecord& record) {
  const auto value = readValueBlock(record);
  const auto result = platform::sendMessage(ownWindow, copyDataMessage(record), copyDataLow(record),
                                            static_cast<platform::LParam>(value));
  answerValue(ownWindow, senderWindow, result, value);
}

// A block shorter than the text form's 512 bytes, or none at all, is copied into a zeroed
// block of our own, so the handler may read and write all 512 bytes whatever the sender sent;
// one more NUL after them bounds a text that has none.
void deliverText(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                 const platform::CopyDataRecord& record) {
  struct {
    char text[textBlockSize];
    char terminator = '\0';
  } block;
  copyTextBlock(record, block.text);
  const auto result = platform::sendMessage(ownWindow, copyDataMessage(record), copyDataLow(record),
                                            reinterpret_cast<platform::LParam>(block.text));
  answer(ownWindow, senderWindow, result, block.text, textBlockSize);
}

// A system message gives its lParam a meaning of its own (WM_COPYDATA reads a record there,
// WM_SETTEXT and WM_GETTEXT a text), which the block or the value would then be made to play:
// only the window's own messages are handed on. The sender still hears an answer, 0.
void refuseSystemMessage(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                         const platform::CopyDataRecord& record) {
  char line[96];
  std::snprintf(line, sizeof line, "ccInfodriver: Refused system message 0x%04x in copy-data\n",
                copyDataMessage(record));
  platform::outputDebugString(line);
  if (isValueForm(record)) {
    answerValue(ownWindow, senderWindow, 0, readValueBlock(record));
  } else {
    char block[textBlockSize];
    copyTextBlock(record, block);
    answer(ownWindow, senderWindow, 0, block, textBlockSize);
  }
}

}  // namespace

ReplyArea& replyArea() {
  thread_local ReplyArea area;
  return area;
}

namespace {

std::optional<int> sendCopyData(platform::WindowHandle ownWindow, platform::WindowHandle hostWindow,
                                int message, int wParam, char* text, int replyCapacity,
                                std::optional<std::chrono::milliseconds> timeout) {
  platform::CopyDataRecord record{
      copyDataWord(static_cast<unsigned>(message), static_cast<std::uintptr_t>(wParam)),
      textBlockSize, text};
  const auto recordParameter = reinterpret_cast<platform::LParam>(&record);
  if (!timeout) {
    platform::sendMessage(hostWindow, platform::message::copyData, windowNumber(ownWindow),
                          recordParameter);
  } else if (!platform::sendMessageTimeout(hostWindow, platform::message::copyData,
                                           windowNumber(ownWindow), recordParameter, *timeout)) {
    return std::nullopt;
  }
  auto& area = replyArea();
  if (replyCapacity > 0) {
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(replyCapacity), textBlockSize);
    copyLikeStrncpy(text, area.replyText, textBlockSize, count);
  }
  return area.replyResult;
}

}  // namespace

int copyDataSend(platform::WindowHandle ownWindow, platform::WindowHandle hostWindow, int message,
                 int wParam, char* text, int replyCapacity) {
  return *sendCopyData(ownWindow, hostWindow, message, wParam, text, replyCapacity, std::nullopt);
}

std::optional<int> copyDataSendWithin(platform::WindowHandle ownWindow,
                                      platform::WindowHandle hostWindow, int message, int wParam,
                                      char* text, int replyCapacity,
                                      std::chrono::milliseconds timeout) {
  return sendCopyData(ownWindow, hostWindow, message, wParam, text, replyCapacity, timeout);
}

void copyDataReceive(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                     const platform::CopyDataRecord* record) {
  if (!record) return;
  if (copyDataMessage(*record) == IDRV_COPYDATA_REPLY) {
    storeAnswer(*record);
  } else if (copyDataMessage(*record) < platform::message::user) {
    refuseSystemMessage(ownWindow, senderWindow, *record);
  } else if (isValueForm(*record)) {
    deliverValue(ownWindow, senderWindow, *record);
  } else {
    deliverText(ownWindow, senderWindow, *record);
  }
}

}  // namespace hostlink
