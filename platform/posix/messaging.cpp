// Windows, classes, sending, posting and the message loop of the stand-in.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "common/hooks.h"
#include "common/message_origin.h"
#include "platform.h"
#include "session.h"
#include "stand_in.h"
#include "thread_queue.h"
#include "window_classes.h"
#include "window_table.h"

namespace platform {
namespace {

using posix::currentThreadQueue;
using posix::windowClasses;
using posix::windowTable;

// What WM_NCCREATE and WM_CREATE carry: the first member of CREATESTRUCT, the only one read.
struct CreationData {
  void* parameter;
};

// HWND_TOPMOST, all bits set, is taken as a broadcast too, as Windows takes it.
bool isBroadcast(WindowHandle window) {
  return window == broadcastWindow ||
         reinterpret_cast<std::uintptr_t>(window) == ~std::uintptr_t{0};
}

// A posted message outlives the call, and with it the pointer that WM_COPYDATA carries: Windows
// refuses to post it, even to a window of the same process.
bool mayBePosted(MessageId id) { return id != message::copyData; }

// Messages from WM_USER up to the registered range mean something only to one window class,
// so the system does not broadcast them.
bool isPrivateMessage(MessageId id) { return id >= message::user && id < 0xC000; }

std::vector<WindowHandle> broadcastTargets(MessageId id) {
  if (isPrivateMessage(id)) return {};
  return windowTable().topLevelWindows();
}

// What a send to no window, or to one whose thread has ended, gives: 0, or nothing when the send
// has a deadline, as SendMessageTimeoutA fails for it.
std::optional<MessageResult> noAnswer(std::optional<posix::Waker::Clock::time_point> deadline) {
  if (deadline) return std::nullopt;
  return 0;
}

// Nothing when a deadline passed before the receiver took the message.
std::optional<MessageResult> sendAcrossThreads(
    const posix::WindowTarget& target, MessageId id, WParam wParam, LParam lParam,
    std::optional<posix::Waker::Clock::time_point> deadline = std::nullopt) {
  auto& self = currentThreadQueue();
  auto& receiver = *target.owner;
  posix::SentMessage sent;
  sent.message = Message{target.handle, id, wParam, lParam};
  sent.sender = &self;
  if (!receiver.send(sent)) return noAnswer(deadline);
  // The window's thread may have ended since the look-up, and its queue passed to a thread
  // that has no such window and might never look at its queue.
  if (!windowTable().ownedBy(target.handle, &receiver) && receiver.withdraw(sent)) {
    return noAnswer(deadline);
  }
  if (!deadline) {
    self.awaitReply(receiver, sent);
  } else if (!self.awaitReplyUntil(receiver, sent, *deadline)) {
    return std::nullopt;
  }
  return sent.result;
}

// Only WM_COPYDATA carries bytes to another process; every other message its two numbers.
// With a deadline, nothing once it passes without an answer; the answer that comes later is
// ignored.
[[gnu::noinline]] std::optional<MessageResult> sendToOtherProcess(
    WindowHandle window, MessageId id, WParam wParam, LParam lParam,
    std::optional<posix::Waker::Clock::time_point> deadline) {
  namespace session = posix::session;
  auto* shared = session::Session::process();
  if (!shared) return noAnswer(deadline);
  const auto target = shared->find(posix::handleValue(window));
  if (!target) return noAnswer(deadline);
  session::InboxRecord record{};
  record.kind = session::RecordKind::send;
  record.window = target.handle;
  record.id = id;
  record.wParam = wParam;
  record.lParam = lParam;
  const void* bytes = nullptr;
  if (id == message::copyData) {
    record.lParam = 0;
    if (const auto* copy = reinterpret_cast<const CopyDataRecord*>(lParam)) {
      if (copy->size > session::copyDataLimit || (copy->size > 0 && !copy->bytes)) {
        session::report("a WM_COPYDATA of " + std::to_string(copy->size) +
                        " bytes cannot go to another process; it is answered 0");
        return noAnswer(deadline);
      }
      record.hasCopyData = 1;
      record.copyData = copy->data;
      record.copySize = copy->size;
      bytes = copy->bytes;
    }
  }
  record.length = session::recordLength(record.copySize);
  return currentThreadQueue().sendToOtherProcess(target, record, bytes, deadline);
}

[[gnu::noinline]] bool postToOtherProcess(WindowHandle window, MessageId id, WParam wParam,
                                          LParam lParam) {
  namespace session = posix::session;
  auto* shared = session::Session::process();
  if (!shared) return false;
  const auto target = shared->find(posix::handleValue(window));
  if (!target) return false;
  session::InboxRecord record{};
  record.length = session::recordLength(0);
  record.kind = session::RecordKind::post;
  record.window = target.handle;
  record.id = id;
  record.wParam = wParam;
  record.lParam = lParam;
  return shared->write(target.slot, target.generation, record, nullptr) == session::Written::yes;
}

// A window of this thread stays so while this thread is here, and no other becomes one, so the
// procedure found is the one to call.
[[gnu::always_inline]] inline MessageResult callOwnProcedure(const posix::WindowTarget& target,
                                                             MessageId id, WParam wParam,
                                                             LParam lParam) {
  const origin::OwnThreadSend own(target.handle, id, wParam, lParam);
  return target.procedure(target.handle, id, wParam, lParam);
}

bool isOwnWindow(const posix::WindowTarget& target) {
  return target && target.owner == posix::currentQueue;
}

std::optional<MessageResult> sendToOne(
    WindowHandle window, MessageId id, WParam wParam, LParam lParam,
    std::optional<posix::Waker::Clock::time_point> deadline = std::nullopt) {
  const auto target = windowTable().find(window);
  if (!target) [[unlikely]]
    return sendToOtherProcess(window, id, wParam, lParam, deadline);
  if (isOwnWindow(target)) return callOwnProcedure(target, id, wParam, lParam);
  return sendAcrossThreads(target, id, wParam, lParam, deadline);
}

// Every send but one to a window of the calling thread: to another thread or process, or a
// broadcast (whose handles name no window of the table).
[[gnu::noinline]] MessageResult sendElsewhere(WindowHandle window, MessageId id, WParam wParam,
                                              LParam lParam) {
  if (!isBroadcast(window)) [[likely]] {
    return *sendToOne(window, id, wParam, lParam);
  }
  for (const auto topLevel : broadcastTargets(id)) sendToOne(topLevel, id, wParam, lParam);
  return 1;
}

bool postToOne(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  const auto target = windowTable().find(window);
  if (!target) [[unlikely]]
    return postToOtherProcess(window, id, wParam, lParam);
  if (target.owner == posix::currentQueue) {
    target.owner->postOwn(target.handle, id, wParam, lParam);
    return true;
  }
  return target.owner->post(Message{target.handle, id, wParam, lParam});
}

// Kept out of the way of a post to one window, the usual case.
[[gnu::noinline]] bool postToThreadOrBroadcast(WindowHandle window, MessageId id, WParam wParam,
                                               LParam lParam) {
  // As on Windows, a post to no window is a message for the calling thread itself.
  if (!window) {
    currentThreadQueue().postOwn(nullptr, id, wParam, lParam);
    return true;
  }
  for (const auto topLevel : broadcastTargets(id)) postToOne(topLevel, id, wParam, lParam);
  return true;
}

[[gnu::noinline]] bool handleSentThenPeek(Message& message, bool remove) {
  auto& queue = currentThreadQueue();
  queue.handleSentMessages();
  return queue.nextPosted(message, remove);
}

}  // namespace

bool registerWindowClass(const char* className, WindowProcedure procedure, int windowExtraBytes,
                         ModuleHandle) {
  return windowClasses().add(className, procedure, windowExtraBytes);
}

bool unregisterWindowClass(const char* className, ModuleHandle) {
  return windowClasses().remove(className);
}

int windowClassName(WindowHandle window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const auto name = windowTable().className(window);
  if (!name) return 0;
  const auto copied = std::min(name->size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, name->data(), copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}

WindowHandle createWindow(const char* className, WindowKind kind, void* creationParameter) {
  if (hooks::windowCreationFails()) return nullptr;
  const auto windowClass = windowClasses().attachWindow(className);
  if (!windowClass) return nullptr;
  const auto window =
      windowTable().add({windowClass->name, windowClass->procedure, windowClass->windowExtraBytes,
                         kind, &currentThreadQueue(), posix::thisProcess()});
  if (!window) {
    windowClasses().detachWindow(windowClass->name);
    return nullptr;
  }
  CreationData data{creationParameter};
  const auto lParam = reinterpret_cast<LParam>(&data);
  if (windowClass->procedure(window, message::nonClientCreate, 0, lParam) == 0) {
    if (windowTable().remove(window)) windowClasses().detachWindow(windowClass->name);
    return nullptr;
  }
  if (windowClass->procedure(window, message::create, 0, lParam) == -1) {
    destroyWindow(window);
    return nullptr;
  }
  return isWindow(window) ? window : nullptr;
}

void* creationParameter(LParam createMessageLParam) {
  return reinterpret_cast<const CreationData*>(createMessageLParam)->parameter;
}

bool destroyWindow(WindowHandle window) {
  const auto own = windowTable().ownedBy(window, &currentThreadQueue());
  if (!own || !windowTable().markDestroying(own.handle)) return false;
  own.procedure(own.handle, message::destroy, 0, 0);
  own.procedure(own.handle, message::nonClientDestroy, 0, 0);
  if (const auto className = windowTable().remove(own.handle)) {
    windowClasses().detachWindow(*className);
  }
  // Gone from the table first, so that a send queued from here on is taken back by its sender.
  own.owner->forgetWindow(own.handle);
  return true;
}

bool isWindow(WindowHandle window) { return windowTable().exists(window); }

std::intptr_t setWindowWord(WindowHandle window, int byteOffset, std::intptr_t value) {
  return windowTable().setWord(window, byteOffset, value);
}

std::intptr_t windowWord(WindowHandle window, int byteOffset) {
  return windowTable().word(window, byteOffset);
}

// A window of this process is in its own table; one of another process in the session's.
ProcessId windowProcess(WindowHandle window) {
  if (const auto process = windowTable().process(window)) return process;
  auto* shared = posix::session::Session::process();
  const auto remote =
      shared ? shared->find(posix::handleValue(window)) : posix::session::RemoteWindow{};
  return remote ? static_cast<ProcessId>(remote.pid) : 0;
}

// Windows are created without an instance here, so there is none to report.
ModuleHandle windowInstance(WindowHandle) { return nullptr; }

MessageResult PLATFORM_CALLBACK defaultWindowProcedure(WindowHandle window, MessageId id, WParam,
                                                       LParam) {
  switch (id) {
    case message::nonClientCreate:
      return 1;
    case message::close:
      destroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

MessageResult sendMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  const auto target = windowTable().find(window);
  if (isOwnWindow(target)) [[likely]]
    return callOwnProcedure(target, id, wParam, lParam);
  return sendElsewhere(window, id, wParam, lParam);
}

std::optional<MessageResult> sendMessageTimeout(WindowHandle window, MessageId id, WParam wParam,
                                                LParam lParam, std::chrono::milliseconds timeout) {
  const auto deadline = [timeout] { return posix::Waker::Clock::now() + timeout; };
  if (!isBroadcast(window)) return sendToOne(window, id, wParam, lParam, deadline());
  for (const auto topLevel : broadcastTargets(id)) {
    sendToOne(topLevel, id, wParam, lParam, deadline());
  }
  return 1;
}

bool postMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  if (!mayBePosted(id)) return false;
  if (!window || isBroadcast(window)) [[unlikely]] {
    return postToThreadOrBroadcast(window, id, wParam, lParam);
  }
  return postToOne(window, id, wParam, lParam);
}

bool inSendMessage() { return posix::inForeignSend(); }

namespace posix {
std::vector<WindowHandle> topLevelWindowsOfClass(const std::string& className) {
  const auto lowered = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  const auto wanted = lowered(className);
  std::vector<WindowHandle> found;
  for (const auto window : windowTable().topLevelWindows()) {
    const auto name = windowTable().className(window);
    if (name && lowered(*name) == wanted) found.push_back(window);
  }
  return found;
}
}  // namespace posix

void postQuitMessage(int exitCode) { currentThreadQueue().postQuit(exitCode); }

bool getMessage(Message& message) {
  auto& queue = currentThreadQueue();
  for (;;) {
    queue.handleSentMessages();
    if (queue.nextPosted(message, true)) return message.id != message::quit;
    queue.waitForMessages(std::nullopt);
  }
}

bool peekMessage(Message& message, bool remove) {
  // With nothing from other threads, the next message is the thread's own to take.
  auto* queue = posix::currentQueue;
  if (queue && queue->nothingArrived() && queue->takeOwnPosted(message, remove)) [[likely]] {
    return true;
  }
  return handleSentThenPeek(message, remove);
}

MessageResult dispatchMessage(const Message& message) { return posix::callOwnWindow(message); }

int runMessageLoop() {
  Message message;
  while (getMessage(message)) dispatchMessage(message);
  return static_cast<int>(message.wParam);
}

bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto& queue = currentThreadQueue();
  const auto deadline = posix::Waker::Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    Message message;
    while (peekMessage(message, true)) {
      if (message.id == message::quit) {
        postQuitMessage(static_cast<int>(message.wParam));
        return condition();
      }
      dispatchMessage(message);
      if (condition()) return true;
    }
    if (condition()) return true;
    if (posix::Waker::Clock::now() >= deadline) return false;
    queue.waitForMessages(deadline);
  }
}

}  // namespace platform
