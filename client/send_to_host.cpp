// How a message with a text reaches the host: by copy-data for the wm style, through the
// interface library for vek.
#include <algorithm>
#include <cstring>
#include <optional>

#include "ccInfodriver.h"
#include "copy_data_route.h"
#include "interface_import.h"
#include "protocol_trace.h"

namespace {

constexpr int textMode = 1;

// Only the host's answer shows that it took the message: without one the reply area still holds
// an earlier request's answer, which is not handed on.
std::optional<int> exchangeBlock(platform::WindowHandle ownWindow,
                                 platform::WindowHandle hostWindow, int message, int wParam,
                                 char* block, int replyCapacity,
                                 std::optional<std::chrono::milliseconds> bound, bool& inTime) {
  const auto answersBefore = hostlink::replyArea().answersStored;
  const auto result =
      bound ? hostlink::copyDataSendWithin(ownWindow, hostWindow, message, wParam, block,
                                           replyCapacity, *bound)
            : hostlink::copyDataSend(ownWindow, hostWindow, message, wParam, block, replyCapacity);
  inTime = result.has_value();
  if (!result || hostlink::replyArea().answersStored == answersBefore) return std::nullopt;
  return *result;
}

// The bytes, then zeros to the end of the block, each written once: the block travels whole, and
// nothing of this thread's stack may travel with it.
void fillBlock(char (&block)[hostlink::textBlockSize], const char* bytes, std::size_t size) {
  const auto copied = std::min(size, sizeof block);
  if (copied > 0) std::memcpy(block, bytes, copied);
  std::memset(block + copied, 0, sizeof block - copied);
}

}  // namespace

void ccInfodriver::traceSentToHost(int message, int wParam, const char* text, int textLimit) {
  if (ipc == cc::ipcType::none) return;
  protocol_trace::message(protocol_trace::Direction::sent,
                          static_cast<platform::MessageId>(message),
                          static_cast<platform::WParam>(wParam), 0, text,
                          static_cast<std::size_t>(std::max(textLimit, 0)));
}

ccInfodriver::SendOutcome ccInfodriver::sendBlockByCopyData(int message, int wParam, char* block,
                                                            int replyCapacity) {
  bool inTime = true;
  const auto answer = exchangeBlock(messageWindow, hostWindow, message, wParam, block,
                                    replyCapacity, hostBound(), inTime);
  if (!inTime) hostStoppedAnswering(static_cast<platform::MessageId>(message));
  return {answer.value_or(0), answer.has_value()};
}

// The interface library answers 0 both for a host that answered so and for none at all; a
// host that is gone has no window left. Any other answer came from the host, which is not asked
// again: for a host in another process that costs a round trip of its own on some systems.
ccInfodriver::SendOutcome ccInfodriver::sendThroughInterface(int message, int wParam, char* buffer,
                                                             int length) {
  if (!hostAnswersInTime(static_cast<platform::MessageId>(message))) return {};
  const auto result =
      hostlink::interfaceSend(hostWindow, message, wParam, buffer, textMode, length);
  return {result, result != 0 || platform::isWindow(hostWindow)};
}

// The copy-data route always carries a 512-byte block; callers' buffers may be smaller (the
// 300-byte slot buffer), so the text travels in a block of our own and the answer comes back
// within what the caller handed over.
ccInfodriver::SendOutcome ccInfodriver::sendToHost(int message, int wParam, char* buffer,
                                                   int sendLength, int replyCapacity) {
  traceSentToHost(message, wParam, buffer, sendLength);
  switch (ipc) {
    case cc::ipcType::wm: {
      char block[hostlink::textBlockSize];
      fillBlock(block, buffer, static_cast<std::size_t>(std::max(sendLength, 0)));
      const auto capacity = std::clamp(replyCapacity, 0, static_cast<int>(sizeof block));
      const auto outcome = sendBlockByCopyData(message, wParam, block, capacity);
      if (outcome.reached) std::memcpy(buffer, block, static_cast<std::size_t>(capacity));
      return outcome;
    }
    case cc::ipcType::vek:
      return sendThroughInterface(message, wParam, buffer, std::max(sendLength, replyCapacity));
    default:
      return {};
  }
}

// The host sees what a slot buffer holding the text and zeros after it would carry: the
// copy-data block is built in place, the text up to its first NUL then zeros, and the interface
// library carries a text only through its NUL, restoring the zeros from the length it is told.
ccInfodriver::SendOutcome ccInfodriver::publishToHost(int message, int wParam,
                                                      std::string_view text) {
  constexpr int bufferSize = slotBufferSize;
  const auto size = std::min(text.size(), static_cast<std::size_t>(bufferSize - 1));
  switch (ipc) {
    case cc::ipcType::wm: {
      char block[hostlink::textBlockSize];
      fillBlock(block, text.data(), strnlen(text.data(), size));
      traceSentToHost(message, wParam, block, bufferSize);
      return sendBlockByCopyData(message, wParam, block, 0);
    }
    case cc::ipcType::vek: {
      char buffer[bufferSize];
      std::memcpy(buffer, text.data(), size);
      buffer[size] = '\0';
      traceSentToHost(message, wParam, buffer, bufferSize);
      return sendThroughInterface(message, wParam, buffer, bufferSize);
    }
    default:
      return {};
  }
}
