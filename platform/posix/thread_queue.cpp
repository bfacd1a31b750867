#include "thread_queue.h"

#include <vector>

#include "common/message_origin.h"
#include "window_classes.h"

namespace platform::posix {
namespace {

void complete(SentMessage& message, MessageResult result) {
  // Once `done` is set the sender may return and its record vanish; read where to send the
  // wakeup first. The queue itself outlives its thread, so waking it late does no harm.
  ThreadQueue* const sender = message.sender;
  message.result = result;
  message.done.store(true, std::memory_order_release);
  sender->wake();
}

// The queues of threads that have ended, for threads that start.
class QueuePool {
 public:
  ThreadQueue* take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return new ThreadQueue;
    ThreadQueue* queue = free_.back();
    free_.pop_back();
    queue->reopen();
    return queue;
  }
  void give(ThreadQueue* queue) {
    std::lock_guard lock(mutex_);
    free_.push_back(queue);
  }

 private:
  std::mutex mutex_;
  std::vector<ThreadQueue*> free_;
};

QueuePool& queuePool() {
  // Never destroyed, nor are the queues: threads ending during process exit still use them.
  static auto* pool = new QueuePool;
  return *pool;
}

struct ThreadQueueHolder {
  ThreadQueue* queue = nullptr;
  ~ThreadQueueHolder() {
    if (!queue) return;
    currentQueue = nullptr;
    queue->shutdown();
    queuePool().give(queue);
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
  const origin::ForeignSend noted({message.window, message.id, message.wParam, message.lParam});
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

ThreadQueue& startThreadQueue() {
  currentQueue = holder.queue = queuePool().take();
  return *currentQueue;
}

bool inForeignSend() { return handlingForeignSend; }

bool ThreadQueue::post(const Message& message) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    foreignPosted_.push(message);
    arrivals_.fetch_or(foreignPosts, std::memory_order_release);
  }
  waker_.notify();
  return true;
}

bool ThreadQueue::send(SentMessage& message) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    message.next = nullptr;
    (sentLast_ ? sentLast_->next : sentFirst_) = &message;
    sentLast_ = &message;
    arrivals_.fetch_or(sentMessages, std::memory_order_release);
  }
  waker_.notify();
  return true;
}

void ThreadQueue::takeForeignPosts() {
  std::lock_guard lock(mutex_);
  while (!foreignPosted_.empty()) {
    posted_.push(foreignPosted_.front());
    foreignPosted_.pop();
  }
  arrivals_.fetch_and(~unsigned{foreignPosts}, std::memory_order_relaxed);
}

SentMessage* ThreadQueue::takeSentMessage() {
  std::lock_guard lock(mutex_);
  SentMessage* message = sentFirst_;
  if (!message) return nullptr;
  sentFirst_ = message->next;
  if (!sentFirst_) {
    sentLast_ = nullptr;
    arrivals_.fetch_and(~unsigned{sentMessages}, std::memory_order_relaxed);
  }
  return message;
}

void ThreadQueue::handleEachSentMessage() {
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
  SentMessage* previous = nullptr;
  for (SentMessage* at = sentFirst_; at; previous = at, at = at->next) {
    if (at != &message) continue;
    (previous ? previous->next : sentFirst_) = at->next;
    if (sentLast_ == at) sentLast_ = previous;
    if (!sentFirst_) arrivals_.fetch_and(~unsigned{sentMessages}, std::memory_order_relaxed);
    return true;
  }
  return false;
}

void ThreadQueue::forgetWindow(WindowHandle window) {
  SentMessage* refused = nullptr;
  {
    std::lock_guard lock(mutex_);
    SentMessage* previous = nullptr;
    for (SentMessage* at = sentFirst_; at;) {
      SentMessage* const next = at->next;
      if (at->message.window == window) {
        (previous ? previous->next : sentFirst_) = next;
        if (sentLast_ == at) sentLast_ = previous;
        at->next = refused;
        refused = at;
      } else {
        previous = at;
      }
      at = next;
    }
    if (!sentFirst_) arrivals_.fetch_and(~unsigned{sentMessages}, std::memory_order_relaxed);
  }
  while (refused) {
    SentMessage* const next = refused->next;
    complete(*refused, 0);
    refused = next;
  }
  if (has(foreignPosts)) takeForeignPosts();
  std::vector<Message> kept;
  Message message;
  while (!posted_.empty()) {
    posted_.pop(message);
    if (message.window != window) kept.push_back(message);
  }
  for (const auto& keep : kept) posted_.push(keep);
}

bool ThreadQueue::nextQuit(Message& message, bool remove) {
  if (!quitCode_) return false;
  message = Message{nullptr, platform::message::quit, static_cast<WParam>(*quitCode_), 0};
  if (remove) quitCode_.reset();
  return true;
}

void ThreadQueue::waitForMessages(std::optional<Waker::Clock::time_point> deadline) {
  waker_.wait([this] { return arrivals_.load(std::memory_order_acquire) != 0; }, deadline);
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
      self_.waker_.wait([this] { return isAnswered() || self_.has(sentMessages); });
      if (isAnswered()) return;
      self_.refuseSentMessages();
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

void ThreadQueue::awaitReply(ThreadQueue& receiver, SentMessage& message) {
  PendingReply pending(*this, receiver, message);
  for (;;) {
    waker_.wait([&] { return pending.isAnswered() || has(sentMessages); });
    if (pending.isAnswered()) return;
    handleEachSentMessage();
  }
}

bool ThreadQueue::awaitReplyUntil(ThreadQueue& receiver, SentMessage& message,
                                  Waker::Clock::time_point deadline) {
  PendingReply pending(*this, receiver, message);
  std::optional<Waker::Clock::time_point> until = deadline;
  for (;;) {
    waker_.wait([&] { return pending.isAnswered() || has(sentMessages); }, until);
    if (pending.isAnswered()) return true;
    handleEachSentMessage();
    if (until && Waker::Clock::now() >= *until) {
      if (receiver.withdraw(message)) {
        // No longer reachable by the receiver: the record is the sender's alone again.
        message.done.store(true, std::memory_order_relaxed);
        return false;
      }
      until.reset();
    }
  }
}

void ThreadQueue::shutdown() {
  SentMessage* unanswered = nullptr;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    unanswered = sentFirst_;
    sentFirst_ = sentLast_ = nullptr;
    foreignPosted_.release();
    arrivals_.store(0, std::memory_order_relaxed);
  }
  while (unanswered) {
    SentMessage* const next = unanswered->next;
    complete(*unanswered, 0);
    unanswered = next;
  }
  posted_.release();
  quitCode_.reset();
  for (const auto& className : windowTable().removeWindowsOf(this)) {
    windowClasses().detachWindow(className);
  }
}

void ThreadQueue::reopen() {
  std::lock_guard lock(mutex_);
  ended_ = false;
}

}  // namespace platform::posix
