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

// A sent message this thread has taken from its queue. Its sender is answered even when the
// procedure does not return: an exception leaves it, or the thread exits inside it (which on
// this system unwinds the stack too). Either way the sender gets 0, as from a thread that ended.
class TakenMessage {
 public:
  explicit TakenMessage(SentMessage& message) : message_(message) {}
  ~TakenMessage() {
    if (!answered_) complete(message_, 0);
  }
  TakenMessage(const TakenMessage&) = delete;
  TakenMessage& operator=(const TakenMessage&) = delete;

  void answer(MessageResult result) {
    answered_ = true;
    complete(message_, result);
  }

 private:
  SentMessage& message_;
  bool answered_ = false;
};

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

// The sender's side of a send in flight. The record lives on the sender's stack, so the sender
// may not leave while the receiver can still reach it, not even by an exception or by ending its
// thread. Leaving that way, it takes the message back if it is still queued, or else waits for
// the answer; meanwhile it answers what is sent to it with 0, since it runs no procedure while
// it unwinds.
class ThreadQueue::PendingReply {
 public:
  PendingReply(ThreadQueue& self, ThreadQueue& receiver, SentMessage& message)
      : self_(self), receiver_(receiver), message_(message) {}
  ~PendingReply() {
    if (isAnswered() || receiver_.withdraw(message_)) return;
    for (;;) {
      const auto ticket = self_.ticket();
      if (isAnswered()) return;
      self_.refuseSentMessages();
      self_.waker_.wait(ticket);
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  bool isAnswered() const { return message_.done.load(std::memory_order_acquire); }

 private:
  ThreadQueue& self_;
  ThreadQueue& receiver_;
  SentMessage& message_;
};

SentMessage* ThreadQueue::takeSentMessage() {
  std::lock_guard lock(mutex_);
  while (!sent_.empty()) {
    // A withdrawn message leaves an empty place behind.
    if (auto* message = sent_.pop()) return message;
  }
  return nullptr;
}

void ThreadQueue::handleSentMessages() {
  while (auto* message = takeSentMessage()) {
    TakenMessage taken(*message);
    taken.answer(callOwnWindowForSender(message->message));
  }
}

void ThreadQueue::refuseSentMessages() {
  while (auto* message = takeSentMessage()) complete(*message, 0);
}

bool ThreadQueue::withdraw(const SentMessage& message) {
  std::lock_guard lock(mutex_);
  return sent_.replace(&message, nullptr);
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

void ThreadQueue::awaitReply(ThreadQueue& receiver, SentMessage& message) {
  PendingReply pending(*this, receiver, message);
  for (;;) {
    const auto ticket = waker_.ticket();
    if (pending.isAnswered()) return;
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
  while (!unanswered.empty()) {
    if (auto* message = unanswered.pop()) complete(*message, 0);
  }
  for (const auto& className : windowTable().removeWindowsOf(this)) {
    windowClasses().detachWindow(className);
  }
}

}  // namespace platform::posix
