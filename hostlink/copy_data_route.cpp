#include "copy_data_route.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host_messages.h"

namespace hostlink {
namespace {

[[gnu::used]] extern const char zeltwm32Signature[] =
    "ZELT_SIG name=zeltwm32,type=LIB,version=4.1.1.0,date=2026-12-18,author=ZeltInfodriver team";

std::uintptr_t dataWord(unsigned message, std::uintptr_t low) {
  return (static_cast<std::uintptr_t>(message & 0xFFFF) << 16) | (low & 0xFFFF);
}

// strncpy's rule: the text up to its NUL, then NULs up to the count; nothing past `sourceSize`
// of the source is read, so a text without a NUL stays within its block.
void copyLikeStrncpy(char* target, const char* source, std::size_t sourceSize, std::size_t count) {
  const auto* end =
      static_cast<const char*>(std::memchr(source, '\0', std::min(sourceSize, count)));
  const auto length = end ? static_cast<std::size_t>(end - source) : std::min(sourceSize, count);
  std::memcpy(target, source, length);
  std::memset(target + length, 0, count - length);
}

void storeAnswer(const platform::CopyDataRecord& record) {
  auto& area = replyArea();
  if (record.size != valueBlockSize) {
    if (record.bytes) {
      copyLikeStrncpy(area.replyText, static_cast<const char*>(record.bytes), record.size,
                      textBlockSize);
    } else {
      std::memset(area.replyText, 0, textBlockSize);
    }
  }
  area.replyResult = static_cast<std::int32_t>(record.data & 0xFFFF);
}

// The value form holds eight hexadecimal digits; a block without any gives 0.
std::uint32_t readValue(const platform::CopyDataRecord& record) {
  char digits[valueBlockSize + 1] = {};
  if (record.bytes) std::memcpy(digits, record.bytes, valueBlockSize);
  unsigned long value = 0;
  if (std::sscanf(digits, "%08lx", &value) != 1) value = 0;
  return static_cast<std::uint32_t>(value);
}

void answer(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
            platform::MessageResult result, void* block, std::uint32_t size) {
  auto& area = replyArea();
  area.copyRecord.data = dataWord(IDRV_COPYDATA_REPLY, static_cast<std::uintptr_t>(result));
  area.copyRecord.size = size;
  area.copyRecord.bytes = block;
  platform::sendMessage(senderWindow, platform::message::copyData, windowNumber(ownWindow),
                        reinterpret_cast<platform::LParam>(&area.copyRecord));
}

void deliverValue(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                  unsigned message, platform::WParam wParam,
                  const platform::CopyDataRecord& record) {
  const auto value = readValue(record);
  const auto result =
      platform::sendMessage(ownWindow, message, wParam, static_cast<platform::LParam>(value));
  auto& area = replyArea();
  std::snprintf(area.valueText, sizeof area.valueText, "%08lx", static_cast<unsigned long>(value));
  answer(ownWindow, senderWindow, result, area.valueText, valueBlockSize);
}

// A block shorter than the text form's 512 bytes, or none at all, is copied into a zeroed
// block of our own, so the handler may read and write all 512 bytes whatever the sender sent.
void deliverText(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                 unsigned message, platform::WParam wParam,
                 const platform::CopyDataRecord& record) {
  char block[textBlockSize + 1] = {};
  if (record.bytes) {
    std::memcpy(block, record.bytes, std::min<std::size_t>(record.size, textBlockSize));
  }
  const auto result =
      platform::sendMessage(ownWindow, message, wParam, reinterpret_cast<platform::LParam>(block));
  answer(ownWindow, senderWindow, result, block, textBlockSize);
}

}  // namespace

ReplyArea& replyArea() {
  thread_local ReplyArea area;
  return area;
}

int copyDataSend(platform::WindowHandle ownWindow, platform::WindowHandle hostWindow, int message,
                 int wParam, char* text, int replyCapacity) {
  auto& area = replyArea();
  area.copyRecord.data = dataWord(static_cast<unsigned>(message), static_cast<unsigned>(wParam));
  area.copyRecord.size = textBlockSize;
  area.copyRecord.bytes = text;
  platform::sendMessage(hostWindow, platform::message::copyData, windowNumber(ownWindow),
                        reinterpret_cast<platform::LParam>(&area.copyRecord));
  if (replyCapacity > 0) {
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(replyCapacity), textBlockSize);
    copyLikeStrncpy(text, area.replyText, textBlockSize, count);
  }
  return area.replyResult;
}

void copyDataReceive(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                     const platform::CopyDataRecord* record) {
  if (!record) return;
  const auto message = static_cast<unsigned>((record->data >> 16) & 0xFFFF);
  const auto wParam = static_cast<platform::WParam>(record->data & 0xFFFF);
  if (message == IDRV_COPYDATA_REPLY) {
    storeAnswer(*record);
  } else if (record->size == valueBlockSize) {
    deliverValue(ownWindow, senderWindow, message, wParam, *record);
  } else {
    deliverText(ownWindow, senderWindow, message, wParam, *record);
  }
}

}  // namespace hostlink
