// How a message with a text reaches the host: by copy-data for the wm style, through the
// interface library for vek.
#include <algorithm>
#include <cstring>

#include "ccInfodriver.h"
#include "copy_data_route.h"
#include "interface_import.h"
#include "protocol_trace.h"

namespace {

constexpr int textMode = 1;

// The copy-data route always carries a 512-byte block; callers' buffers may be smaller (the
// 300-byte slot buffer), so the text travels in a block of our own and the answer comes back
// within what the caller handed over.
int sendByCopyData(platform::WindowHandle ownWindow, platform::WindowHandle hostWindow, int message,
                   int wParam, char* buffer, int sendLength, int replyCapacity) {
  char block[hostlink::textBlockSize] = {};
  const auto length = static_cast<std::size_t>(std::max(sendLength, 0));
  std::memcpy(block, buffer, std::min(length, sizeof block));
  const auto capacity = std::clamp(replyCapacity, 0, static_cast<int>(sizeof block));
  const auto result =
      hostlink::copyDataSend(ownWindow, hostWindow, message, wParam, block, capacity);
  std::memcpy(buffer, block, static_cast<std::size_t>(capacity));
  return result;
}

}  // namespace

int ccInfodriver::sendToHost(int message, int wParam, char* buffer, int sendLength,
                             int replyCapacity) {
  if (ipc != cc::ipcType::none) {
    protocol_trace::message(protocol_trace::Direction::sent,
                            static_cast<platform::MessageId>(message),
                            static_cast<platform::WParam>(wParam), 0, buffer,
                            static_cast<std::size_t>(std::max(sendLength, 0)));
  }
  switch (ipc) {
    case cc::ipcType::wm:
      return sendByCopyData(messageWindow, hostWindow, message, wParam, buffer, sendLength,
                            replyCapacity);
    case cc::ipcType::vek:
      return hostlink::interfaceSend(hostWindow, message, wParam, buffer, textMode,
                                     std::max(sendLength, replyCapacity));
    default:
      return 0;
  }
}
