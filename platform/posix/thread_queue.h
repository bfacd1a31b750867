// What a thread of the stand-in has once it uses messaging: its posted queue, the messages
// other threads have sent to its windows, its quit flag, and the means to sleep and be woken.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform.h"
#include "ring_queue.h"
#include "waker.h"

namespace platform::posix {

class ThreadQueue;

// A cross-thread send. It lives on the sender's stack; the sender cannot return before `done`,
// and the receiver touches nothing of it after setting `done`.
struct SentMessage {
  Message message;
  MessageResult result = 0;
  std::atomic<bool> done{false};
  std::shared_ptr<ThreadQueue> sender;
};

class ThreadQueue {
 public:
  // From any thread. False once the owner thread has ended.
  bool post(const Message& message);
  bool send(SentMessage& message);

  // On the owner thread only.
  void postQuit(int exitCode);
  // Runs the procedures of every message sent to this thread so far.
  void handleSentMessages();
  // The next posted message, or WM_QUIT once the queue is empty and a quit was asked for.
  bool nextPosted(Message& message, bool remove);
  // Sleeps until something is posted or sent, or the deadline; spurious returns are allowed.
  void waitForMessages(std::uint64_t ticket, std::optional<Waker::Clock::time_point> deadline);
  // Blocks until the receiver has answered, handling messages sent to this thread meanwhile.
  // Left by an exception or by the thread's exit, it still returns only once the receiver can
  // no longer reach the record: withdrawn from the receiver's queue, or answered.
  void awaitReply(ThreadQueue& receiver, SentMessage& message);
  std::uint64_t ticket() const { return waker_.ticket(); }
  // From any thread: the owner re-examines its queues.
  void wake() { waker_.notify(); }

  // The thread is ending: pending senders get 0, its windows disappear.
  void shutdown();

 private:
  class PendingReply;

  bool hasSentMessages();
  SentMessage* takeSentMessage();
  // Takes a queued send back; false once the receiver has taken it.
  bool withdraw(const SentMessage& message);
  // Answers every message sent to this thread with 0, running no procedure.
  void refuseSentMessages();

  std::mutex mutex_;
  RingQueue<Message> posted_;
  RingQueue<SentMessage*> sent_;
  std::optional<int> quitCode_;
  bool ended_ = false;
  Waker waker_;
};

// The calling thread's queue, made on first use and shut down when the thread ends.
ThreadQueue& currentThreadQueue();
const std::shared_ptr<ThreadQueue>& currentThreadQueueShared();

// Whether the calling thread is inside a procedure entered for another thread's send.
bool inForeignSend();

// Calls the procedure of a window owned by the calling thread; 0 when it is not such a window.
MessageResult callOwnWindow(const Message& message);

}  // namespace platform::posix
