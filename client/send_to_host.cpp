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

// The copy-data route always carries a 512-byte block; callers' buffers may be smaller (the
// 300-byte slot buffer), so the text travels in a block of our own and the answer comes back
// within what the caller handed over. Only the host's answer shows that it took the message:
// without one the reply area still holds an earlier request's answer, which is not handed on.
std::optional<int> sendByCopyData(platform::WindowHandle ownWindow,
                                  platform::WindowHandle hostWindow, int message, int wParam,
                                  char* buffer, int sendLength, int replyCapacity,
                                  std::optional<std::chrono::milliseconds> bound, bool& inTime) {
  char block[hostlink::textBlockSize] = {};
  const auto length = static_cast<std::size_t>(std::max(sendLength, 0));
  std::memcpy(block, buffer, std::min(length, sizeof block));
  const auto capacity = std::clamp(replyCapacity, 0, static_cast<int>(sizeof block));
  const auto answersBefore = hostlink::replyArea().answersStored;
  const auto result =
      bound ? hostlink::copyDataSendWithin(ownWindow, hostWindow, message, wParam, block, capacity,
                                           *bound)
            : hostlink::copyDataSend(ownWindow, hostWindow, message, wParam, block, capacity);
  inTime = result.has_value();
  if (!result || hostlink::replyArea().answersStored == answersBefore) return std::nullopt;
  std::memcpy(buffer, block, static_cast<std::size_t>(capacity));
  return *result;
}

}  // namespace

// The interface library answers 0 both for a host that answered so and for none at all; a
// host that is gone has no window left. Any other answer came from the host, which is not asked
// again: for a host in another process that costs a round trip of its own on some systems.
ccInfodriver::SendOutcome ccInfodriver::sendToHost(int message, int wParam, char* buffer,
                                                   int sendLength, int replyCapacity) {
  if (ipc != cc::ipcType::none) {
    protocol_trace::message(protocol_trace::Direction::sent,
                            static_cast<platform::MessageId>(message),
                            static_cast<platform::WParam>(wParam), 0, buffer,
                            static_cast<std::size_t>(std::max(sendLength, 0)));
  }
  switch (ipc) {
    case cc::ipcType::wm: {
      bool inTime = true;
      const auto answer = sendByCopyData(messageWindow, hostWindow, message, wParam, buffer,
                                         sendLength, replyCapacity, hostBound(), inTime);
      if (!inTime) hostStoppedAnswering(static_cast<platform::MessageId>(message));
      return {answer.value_or(0), answer.has_value()};
    }
    case cc::ipcType::vek: {
      if (!hostAnswersInTime(static_cast<platform::MessageId>(message))) return {};
      const auto result = hostlink::interfaceSend(hostWindow, message, wParam, buffer, textMode,
                                                  std::max(sendLength, replyCapacity));
      return {result, result != 0 || platform::isWindow(hostWindow)};
    }
    default:
      return {};
  }
}
