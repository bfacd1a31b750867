// ZELTIF32: the client's side of the interface library. Each calling thread gets a hidden window
// of its own at which the host's answers arrive, while the thread waits in its send to the host.
#include "interface_library.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host_messages.h"
#include "interface_records.h"

namespace {

using namespace host::interface;

// One request waiting for its answer. A thread's waits nest: while one waits, a handler may
// send again, or a second host may deliver, and the answer to an outer wait can arrive while
// an inner one is still open. Each answer carries the number of its request and goes to that
// wait, whichever is innermost.
struct AwaitedAnswer {
  std::uintptr_t tag = 0;
  std::int32_t exchange = 0;
  std::optional<Record> record;
};
thread_local std::vector<AwaitedAnswer*> waits;
thread_local std::int32_t lastExchange = 0;

platform::MessageResult PLATFORM_CALLBACK answerProcedure(platform::WindowHandle window,
                                                          platform::MessageId id,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam) {
  if (id != platform::message::copyData) {
    return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
  const auto* copyRecord = reinterpret_cast<const platform::CopyDataRecord*>(lParam);
  for (auto* wait : waits) {
    auto record = decode(copyRecord, wait->tag);
    if (record && record->header.exchange == wait->exchange && !wait->record) {
      wait->record = std::move(record);
      return 1;
    }
  }
  return 0;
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
                               std::uintptr_t answerTag, Header header, const char* text) {
  AwaitedAnswer answer{answerTag, ++lastExchange, std::nullopt};
  header.exchange = answer.exchange;
  auto request = encode(header, text);
  waits.push_back(&answer);
  sendRecord(hostWindow, answerWindow(), requestTag, request);
  std::erase(waits, &answer);
  return std::move(answer.record);
}

}  // namespace

extern "C" int PLATFORM_CALLBACK zeltInterfaceSend(platform::WindowHandle hostWindow, int message,
                                                   int wParam, char* buffer, int mode, int length) {
  // An empty send needs no buffer; any other needs one of `length` bytes.
  if (length < 0 || length > maximumLength || (!buffer && length > 0)) return 0;
  const auto answer =
      exchange(hostWindow, sendTag, answerTag, Header{message, wParam, mode, length}, buffer);
  if (!answer) return 0;
  const auto copied = std::min<std::size_t>(answer->text.size(), static_cast<std::size_t>(length));
  if (copied > 0) std::memcpy(buffer, answer->text.data(), copied);
  return answer->header.value;
}

extern "C" platform::MessageResult PLATFORM_CALLBACK zeltInterfaceReceive(
    platform::WindowHandle window, platform::WParam wParam, platform::LParam lParam) {
  const auto delivery =
      exchange(reinterpret_cast<platform::WindowHandle>(wParam), fetchTag, deliveryTag,
               Header{0, 0, static_cast<std::int32_t>(lParam), 0}, nullptr);
  // Only the host's own messages are handed on: a system message such as WM_CREATE, with a
  // text pointer for its lParam, would be taken by the window for something else entirely.
  if (!delivery ||
      !hostlink::isHostMessage(static_cast<platform::MessageId>(delivery->header.message))) {
    return 0;
  }
  // The handler gets a terminated copy of its own, as it would from a direct message.
  auto text = textOf(*delivery);
  return platform::sendMessage(window, static_cast<platform::MessageId>(delivery->header.message),
                               static_cast<platform::WParam>(delivery->header.wParam),
                               reinterpret_cast<platform::LParam>(text.data()));
}
