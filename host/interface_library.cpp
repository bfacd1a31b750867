// ZELTIF32: the client's side of the interface library. Each calling thread gets a hidden window
// of its own at which the host's answers arrive, while the thread waits in its send to the host.
#include <algorithm>
#include <cstring>

#include "host_messages.h"
#include "interface_exports.h"
#include "interface_records.h"

namespace {

using namespace host::interface;

// One request waiting for its answer. A thread's waits nest: while one waits, a handler may
// send again, or a second host may deliver, and the answer to an outer wait can arrive while
// an inner one is still open. Each answer carries the number of its request and goes to that
// wait, whichever is innermost. The answer is taken while it is being handled, straight from
// the host's record: nothing of it is kept beyond what the waiting call needs. The waits form a
// stack through their own frames, as they nest: the thread keeps only a pointer to the
// innermost, nothing that needs destroying when the thread ends.
struct AwaitedAnswer {
  std::uintptr_t tag = 0;
  std::int32_t exchange = 0;
  void (*take)(void* target, const RecordView& answer) = nullptr;
  void* target = nullptr;
  bool arrived = false;
  AwaitedAnswer* outer = nullptr;
};
thread_local AwaitedAnswer* innermostWait = nullptr;
thread_local std::int32_t lastExchange = 0;

platform::MessageResult PLATFORM_CALLBACK answerProcedure(platform::WindowHandle window,
                                                          platform::MessageId id,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam) {
  if (id != platform::message::copyData) {
    return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
  const auto* copyRecord = reinterpret_cast<const platform::CopyDataRecord*>(lParam);
  for (auto* wait = innermostWait; wait; wait = wait->outer) {
    const auto answer = decode(copyRecord, wait->tag);
    if (answer && answer->header.exchange == wait->exchange && !wait->arrived) {
      wait->arrived = true;
      wait->take(wait->target, *answer);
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

using TakeAnswer = void (*)(void* target, const RecordView& answer);

// True when the answer came, after `take` has had it.
bool exchange(platform::WindowHandle hostWindow, std::uintptr_t requestTag,
              std::uintptr_t answerTag, Header header, const char* text, std::size_t size,
              TakeAnswer take, void* target) {
  AwaitedAnswer answer{answerTag, ++lastExchange, take, target, false, innermostWait};
  header.exchange = answer.exchange;
  OutgoingRecord request;
  encode(header, text, size, request);
  innermostWait = &answer;
  sendRecord(hostWindow, answerWindow(), requestTag, request);
  innermostWait = answer.outer;
  return answer.arrived;
}

// The caller's buffer gets the text as the host left it, and zeros after what the answer
// carried, up to the length the caller gave.
struct SendAnswer {
  char* buffer = nullptr;
  std::size_t length = 0;
  std::int32_t result = 0;
};

void takeSendAnswer(void* target, const RecordView& answer) {
  auto& send = *static_cast<SendAnswer*>(target);
  const auto copied = std::min(answer.size, send.length);
  if (copied > 0) std::memcpy(send.buffer, answer.text, copied);
  if (send.length > copied) std::memset(send.buffer + copied, 0, send.length - copied);
  send.result = answer.header.value;
}

// The handler gets a terminated copy of its own, as it would from a direct message. It lives in
// the delivering frame, as deliveries nest, so that no delivery allocates.
struct Delivery {
  platform::MessageId message = 0;
  platform::WParam wParam = 0;
  char text[maximumLength + 1];
  std::int32_t mark = 0;
};

void takeDelivery(void* target, const RecordView& answer) {
  auto& delivery = *static_cast<Delivery*>(target);
  delivery.message = static_cast<platform::MessageId>(answer.header.message);
  delivery.wParam = static_cast<platform::WParam>(answer.header.wParam);
  const auto text = textOf(answer);
  std::memcpy(delivery.text, text.data(), text.size());
  delivery.text[text.size()] = '\0';
  delivery.mark = answer.header.value;
}

}  // namespace

extern "C" int PLATFORM_CALLBACK zeltInterfaceSend(platform::WindowHandle hostWindow, int message,
                                                   int wParam, char* buffer, int mode, int length) {
  // An empty send needs no buffer; any other needs one of `length` bytes.
  if (length < 0 || length > maximumLength || (!buffer && length > 0)) return 0;
  SendAnswer answer{buffer, static_cast<std::size_t>(length), 0};
  const auto carried = carriedSize(buffer, answer.length);
  if (!exchange(hostWindow, sendTag, answerTag, Header{message, wParam, mode, length}, buffer,
                carried, takeSendAnswer, &answer)) {
    return 0;
  }
  return answer.result;
}

extern "C" platform::MessageResult PLATFORM_CALLBACK zeltInterfaceReceive(
    platform::WindowHandle window, platform::WParam wParam, platform::LParam lParam) {
  Delivery delivery;
  if (!exchange(reinterpret_cast<platform::WindowHandle>(wParam), fetchTag, deliveryTag,
                Header{0, 0, static_cast<std::int32_t>(lParam), 0}, nullptr, 0, takeDelivery,
                &delivery)) {
    return 0;
  }
  // Only the host's own messages are handed on: a system message such as WM_CREATE, with a
  // text pointer for its lParam, would be taken by the window for something else entirely.
  const auto result = hostlink::isHostMessage(delivery.message)
                          ? platform::sendMessage(window, delivery.message, delivery.wParam,
                                                  reinterpret_cast<platform::LParam>(delivery.text))
                          : 0;
  return markedAnswer(delivery.mark, result);
}
