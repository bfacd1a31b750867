// ZELTIF32: the client's side of the interface library. Each calling thread gets a hidden window
// of its own at which the host's answers arrive, while the thread waits in its send to the host.
#include "interface_library.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "interface_records.h"

namespace {

using namespace host::interface;

// The answer a thread waits for. Sends nest (a handler may send while its thread waits), so
// each send keeps its own and restores the one it interrupted.
struct AwaitedAnswer {
  std::uintptr_t tag = 0;
  std::optional<Record> record;
};
thread_local AwaitedAnswer* awaited = nullptr;

platform::MessageResult PLATFORM_CALLBACK answerProcedure(platform::WindowHandle window,
                                                          platform::MessageId id,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam) {
  if (id != platform::message::copyData || !awaited) {
    return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
  auto record = decode(reinterpret_cast<const platform::CopyDataRecord*>(lParam), awaited->tag);
  if (!record) return 0;
  awaited->record = std::move(record);
  return 1;
}

platform::WindowHandle answerWindow() {
  constexpr const char* className = "ZeltInterfaceAnswerWindow";
  [[maybe_unused]] static const bool registered =
      platform::registerWindowClass(className, answerProcedure, 0);
  // The window goes with its thread; a thread that calls again afterwards never exists.
  thread_local platform::WindowHandle window = nullptr;
  if (!platform::isWindow(window)) {
    window = platform::createWindow(className, platform::WindowKind::messageOnly, nullptr);
  }
  return window;
}

std::optional<Record> exchange(platform::WindowHandle hostWindow, std::uintptr_t requestTag,
                               std::uintptr_t answerTag, std::vector<char>& request) {
  AwaitedAnswer answer{answerTag, std::nullopt};
  auto* interrupted = std::exchange(awaited, &answer);
  sendRecord(hostWindow, answerWindow(), requestTag, request);
  awaited = interrupted;
  return answer.record;
}

}  // namespace

extern "C" int PLATFORM_CALLBACK zeltInterfaceSend(platform::WindowHandle hostWindow, int message,
                                                   int wParam, char* buffer, int mode, int length) {
  if (!buffer || length < 0 || length > maximumLength) return 0;
  auto request = encode(Header{message, wParam, mode, length}, buffer);
  const auto answer = exchange(hostWindow, sendTag, answerTag, request);
  if (!answer) return 0;
  std::memcpy(buffer, answer->text.data(), std::min<std::size_t>(answer->text.size(), length));
  return answer->header.value;
}

extern "C" platform::MessageResult PLATFORM_CALLBACK zeltInterfaceReceive(
    platform::WindowHandle window, platform::WParam wParam, platform::LParam lParam) {
  auto request = encode(Header{0, 0, static_cast<std::int32_t>(lParam), 0}, nullptr);
  const auto delivery =
      exchange(reinterpret_cast<platform::WindowHandle>(wParam), fetchTag, deliveryTag, request);
  if (!delivery) return 0;
  // The handler gets a terminated copy of its own, as it would from a direct message.
  auto text = textOf(*delivery);
  return platform::sendMessage(window, static_cast<platform::MessageId>(delivery->header.message),
                               static_cast<platform::WParam>(delivery->header.wParam),
                               reinterpret_cast<platform::LParam>(text.data()));
}
