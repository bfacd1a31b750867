// Windows, classes, sending, posting and the message loop of the stand-in.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/hooks.h"
#include "platform.h"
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

MessageResult sendAcrossThreads(const posix::WindowTarget& target, MessageId id, WParam wParam,
                                LParam lParam) {
  posix::SentMessage sent;
  sent.message = Message{target.handle, id, wParam, lParam};
  sent.sender = posix::currentThreadQueueShared();
  if (!target.owner->send(sent)) return 0;
  currentThreadQueue().awaitReply(*target.owner, sent);
  return sent.result;
}

MessageResult sendToOne(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  auto& self = currentThreadQueue();
  if (const auto own = windowTable().ownedBy(window, &self)) {
    return own->procedure(own->handle, id, wParam, lParam);
  }
  // Not this thread's window, and it cannot become one while this thread is here.
  const auto target = windowTable().find(window);
  return target ? sendAcrossThreads(*target, id, wParam, lParam) : 0;
}

bool postToOne(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  const auto target = windowTable().find(window);
  return target && target->owner->post(Message{target->handle, id, wParam, lParam});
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
  if (!name) {
    buffer[0] = '\0';
    return 0;
  }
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
                         kind, posix::currentThreadQueueShared()});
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
  if (!own || !windowTable().markDestroying(own->handle)) return false;
  own->procedure(own->handle, message::destroy, 0, 0);
  own->procedure(own->handle, message::nonClientDestroy, 0, 0);
  if (const auto className = windowTable().remove(own->handle)) {
    windowClasses().detachWindow(*className);
  }
  return true;
}

bool isWindow(WindowHandle window) { return windowTable().exists(window); }

std::intptr_t setWindowWord(WindowHandle window, int byteOffset, std::intptr_t value) {
  return windowTable().setWord(window, byteOffset, value);
}

std::intptr_t windowWord(WindowHandle window, int byteOffset) {
  return windowTable().word(window, byteOffset);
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
  if (!isBroadcast(window)) return sendToOne(window, id, wParam, lParam);
  for (const auto topLevel : broadcastTargets(id)) sendToOne(topLevel, id, wParam, lParam);
  return 1;
}

bool postMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  if (!mayBePosted(id)) return false;
  // As on Windows, a post to no window is a message for the calling thread itself.
  if (!window) return currentThreadQueue().post(Message{nullptr, id, wParam, lParam});
  if (!isBroadcast(window)) return postToOne(window, id, wParam, lParam);
  for (const auto topLevel : broadcastTargets(id)) postToOne(topLevel, id, wParam, lParam);
  return true;
}

bool inSendMessage() { return posix::inForeignSend(); }

void postQuitMessage(int exitCode) { currentThreadQueue().postQuit(exitCode); }

bool getMessage(Message& message) {
  auto& queue = currentThreadQueue();
  for (;;) {
    const auto ticket = queue.ticket();
    queue.handleSentMessages();
    if (queue.nextPosted(message, true)) return message.id != message::quit;
    queue.waitForMessages(ticket, std::nullopt);
  }
}

bool peekMessage(Message& message, bool remove) {
  auto& queue = currentThreadQueue();
  queue.handleSentMessages();
  return queue.nextPosted(message, remove);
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
    const auto ticket = queue.ticket();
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
    queue.waitForMessages(ticket, deadline);
  }
}

}  // namespace platform
