#include "thread_queue.h"

#include "window_classes.h"
#include "window_table.h"

namespace platform::posix {
namespace {

void complete(SentMessage& message, MessageResult result) {
  // Once `done` is set the sender may return and its record vanish; hold the sender's queue
  // first so that the wakeup has somewhere to go.
  auto sender = message.sender;
  message.result = result;
  message.done.store(true, std::memory_order_release);
  sender->wake();
}

struct ThreadQueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~ThreadQueueHolder() {
    if (queue) queue->shutdown();
  }
};

thread_local ThreadQueueHolder holder;

// Whether the procedure now running on this thread was entered for another thread's send. A
// direct same-thread send leaves it as it was, as Windows does.
thread_local bool handlingForeignSend = false;

class ForeignSendScope {
 public:
  ForeignSendScope() : outer_(handlingForeignSend) { handlingForeignSend = true; }
  ~ForeignSendScope() { handlingForeignSend = outer_; }
  ForeignSendScope(const ForeignSendScope&) = delete;
  ForeignSendScope& operator=(const ForeignSendScope&) = delete;

 private:
  bool outer_;
};

MessageResult callOwnWindowForSender(const Message& message) {
  ForeignSendScope scope;
  return callOwnWindow(message);
}

}  // namespace

const std::shared_ptr<ThreadQueue>& currentThreadQueueShared() {
  if (!holder.queue) holder.queue = std::make_shared<ThreadQueue>();
  return holder.queue;
}

ThreadQueue& currentThreadQueue() { return *currentThreadQueueShared(); }

bool inForeignSend() { return handlingForeignSend; }

MessageResult callOwnWindow(const Message& message) {
  const auto own = windowTable().ownedBy(message.window, &currentThreadQueue());
  if (!own) return 0;
  return own->procedure(own->handle, message.id, message.wParam, message.lParam);
}

bool ThreadQueue::post(const Message& message) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    posted_.push(message);
  }
  waker_.notify();
  return true;
}

bool ThreadQueue::send(SentMessage& message) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    sent_.push(&message);
  }
  waker_.notify();
  return true;
}

void ThreadQueue::postQuit(int exitCode) {
  {
    std::lock_guard lock(mutex_);
    quitCode_ = exitCode;
  }
  waker_.notify();
}

void ThreadQueue::handleSentMessages() {
  for (;;) {
    SentMessage* message = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (sent_.empty()) return;
      message = sent_.pop();
    }
    complete(*message, callOwnWindowForSender(message->message));
  }
}

bool ThreadQueue::hasSentMessages() {
  std::lock_guard lock(mutex_);
  return !sent_.empty();
}

bool ThreadQueue::nextPosted(Message& message, bool remove) {
  std::lock_guard lock(mutex_);
  if (!posted_.empty()) {
    message = remove ? posted_.pop() : posted_.front();
    return true;
  }
  if (!quitCode_) return false;
  message = Message{nullptr, platform::message::quit, static_cast<WParam>(*quitCode_), 0};
  if (remove) quitCode_.reset();
  return true;
}

void ThreadQueue::waitForMessages(std::uint64_t ticket,
                                  std::optional<Waker::Clock::time_point> deadline) {
  waker_.wait(ticket, deadline);
}

void ThreadQueue::awaitReply(SentMessage& message) {
  for (;;) {
    const auto ticket = waker_.ticket();
    if (message.done.load(std::memory_order_acquire)) return;
    if (hasSentMessages()) {
      handleSentMessages();
      continue;
    }
    waker_.wait(ticket);
  }
}

void ThreadQueue::shutdown() {
  RingQueue<SentMessage*> unanswered;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    std::swap(unanswered, sent_);
    posted_.clear();
  }
  while (!unanswered.empty()) complete(*unanswered.pop(), 0);
  for (const auto& className : windowTable().removeWindowsOf(this)) {
    windowClasses().detachWindow(className);
  }
}

}  // namespace platform::posix
