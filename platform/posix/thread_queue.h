// What a thread of the stand-in has once it uses messaging: its posted queue, the messages
// other threads have sent to its windows, its quit flag, and the means to sleep and be woken.
//
// Queues are never freed: the queue of a thread that ended is handed to the next thread that
// starts using messaging. So a pointer to a queue, read from the window table without a lock or
// a reference count, always points at a queue; a message that reaches a queue whose thread has
// changed finds no window of its own there and is answered with 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "common/chunk_queue.h"
#include "platform.h"
#include "session.h"
#include "waker.h"
#include "window_table.h"

namespace platform::posix {

class ThreadQueue;

// A cross-thread send. It lives on the sender's stack; the sender cannot return before `done`,
// and the receiver touches nothing of it after setting `done`.
struct SentMessage {
  Message message;
  MessageResult result = 0;
  std::atomic<bool> done{false};
  ThreadQueue* sender = nullptr;
  SentMessage* next = nullptr;  // in the receiver's queue
  bool handedOver = false;      // in the receiver's hand-off rather than its queue
};

class ThreadQueue {
 public:
  // From any thread. False once the owner thread has ended.
  bool post(const Message& message);
  bool send(SentMessage& message);
  // The owner re-examines its queues.
  void wake() { waker_.notify(); }

  // On the owner thread only. A post to itself takes no lock.
  void postOwn(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
    // Whatever other threads posted before this comes first.
    if (has(foreignPosts)) [[unlikely]]
      takeForeignPosts();
    Message& message = posted_.place();
    message.window = window;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
  }
  void postQuit(int exitCode) { quitCode_ = exitCode; }
  // Runs the procedures of every message sent to this thread so far.
  void handleSentMessages() {
    if (sentToThis() || remoteArrived()) [[unlikely]]
      handleEachSentMessage();
  }
  // The next posted message, or WM_QUIT once the queue is empty and a quit was asked for.
  bool nextPosted(Message& message, bool remove) {
    if (has(foreignPosts)) [[unlikely]]
      takeForeignPosts();
    if (remoteArrived()) [[unlikely]]
      drainInbox(false);
    return takeOwnPosted(message, remove) || nextQuit(message, remove);
  }
  // Whether no other thread or process has left anything since the owner last looked.
  bool nothingArrived() const {
    return arrivals_.load(std::memory_order_acquire) == 0 && !handOffWaiting() && !remoteArrived();
  }
  // The next message of those the owner has taken in, if there is one.
  bool takeOwnPosted(Message& message, bool remove) {
    if (posted_.empty()) return false;
    if (remove) {
      posted_.pop(message);
    } else {
      message = posted_.front();
    }
    return true;
  }
  // Sleeps until something is posted or sent, or the deadline; spurious returns are allowed.
  void waitForMessages(std::optional<Waker::Clock::time_point> deadline);
  // Blocks until the receiver has answered, handling messages sent to this thread meanwhile.
  // Left by an exception or by the thread's exit, it still returns only once the receiver can
  // no longer reach the record: withdrawn from the receiver's queue, or answered.
  void awaitReply(ThreadQueue& receiver, SentMessage& message);
  // As awaitReply, but false at the deadline if the receiver has not taken the message by then,
  // which is withdrawn; a message it has taken is waited for to its answer.
  bool awaitReplyUntil(ThreadQueue& receiver, SentMessage& message,
                       Waker::Clock::time_point deadline);
  // Takes a queued send back; false once the receiver has taken it (or its thread has ended).
  bool withdraw(const SentMessage& message);
  // On the owner thread, once one of its windows is gone: every send still queued for it is
  // answered 0 now, not when the thread next looks, and its posted messages are dropped.
  void forgetWindow(WindowHandle window);

  // The thread is ending: pending senders get 0 and its windows disappear. Until the queue is
  // reopened for another thread, every post and send to it fails.
  void shutdown();
  void reopen();

  // On the owner thread: its slot in the session of processes, taken on first need. Nothing
  // when the process keeps its messaging to itself or every slot is taken.
  std::optional<std::uint32_t> sessionSlot();
  // Sends to a window of another process and waits for the answer as a cross-thread send does,
  // handling what is sent to this thread meanwhile; 0 when the receiver dies first. With a
  // deadline, nothing when it passes first (or the receiver dies), and no answer is awaited
  // any more.
  std::optional<MessageResult> sendToOtherProcess(const session::RemoteWindow& target,
                                                  session::InboxRecord& record, const void* bytes,
                                                  std::optional<Waker::Clock::time_point> deadline);

 private:
  class PendingReply;
  // What other threads have left, as flags the owner reads without the lock.
  enum Arrival : unsigned { sentMessages = 1, foreignPosts = 2 };

  bool has(Arrival arrival) const {
    return (arrivals_.load(std::memory_order_acquire) & arrival) != 0;
  }
  // Under mutex_, as every write of arrivals_ is: a read and a store do what an atomic
  // read-modify-write would, for one locked instruction fewer on the line a sender has just
  // taken.
  void markArrival(Arrival arrival) {
    arrivals_.store(arrivals_.load(std::memory_order_relaxed) | arrival, std::memory_order_release);
  }
  void clearArrival(Arrival arrival) {
    arrivals_.store(arrivals_.load(std::memory_order_relaxed) & ~unsigned{arrival},
                    std::memory_order_relaxed);
  }
  void handleEachSentMessage();
  // Whether a send from another thread of this process waits to be handled.
  bool sentToThis() const { return handOffWaiting() || has(sentMessages); }
  bool handOffWaiting() const {
    return handOff_.state.load(std::memory_order_acquire) == HandOff::sent;
  }
  bool handOver(SentMessage& message);
  // The message in the hand-off, now the owner's to answer; null when there is none.
  SentMessage* takeHandOff(Message& message);
  template <typename Wanted>
  SentMessage* takeHandOffIf(Wanted wanted, Message& message);
  void handleHandOff();
  void refuseHandOff();
  // On the owner thread: until no other thread holds the hand-off for the moment it takes.
  void awaitHandOffSettled() const;
  // Nothing to clear once a record is taken, so taking one costs no fence.
  bool remoteArrived() const {
    return heldSendsWaiting_ || (sharedSlot_ && session::somethingArrived(*sharedSlot_));
  }
  // Takes in what other processes left: posts join the posted queue, sends are handled (or,
  // while the thread unwinds, answered 0).
  void drainInbox(bool refuse);
  void handleRemoteSend(const session::InboxRecord& record, std::vector<unsigned char>& bytes,
                        bool refuse);
  void takeRemotePost(const session::InboxRecord& record);
  void forgetRemoteMessagesFor(WindowHandle window);
  void leaveSession();
  bool writeWhenRoom(const session::RemoteWindow& target, const session::InboxRecord& record,
                     const void* bytes);
  bool nextQuit(Message& message, bool remove);
  SentMessage* takeSentMessage();
  void takeForeignPosts();
  // Answers every message sent to this thread with 0, running no procedure.
  void refuseSentMessages();

  // The send of one thread at a time goes here, without a lock: the line that carries the
  // message's words to the owner is the only one of the receiver's that a send moves between
  // the two cores; the answer comes back in the sender's own record. While it is taken, further
  // senders queue under mutex_ as before; while anything is queued there, they queue too, so
  // that sends are handled in the order they came.
  struct alignas(64) HandOff {
    enum State : std::uint32_t { free, claimed, sent, taken };
    std::atomic<std::uint32_t> state{free};
    // Set as the thread ends, cleared as its queue is reopened; read by a sender once it has
    // claimed the hand-off, and by a sender to the queue under mutex_.
    std::atomic<bool> ended{false};
    Message message;
    SentMessage* record = nullptr;
  } handOff_;

  // Written by other threads, under mutex_; the flags and the waker share its cache line, which
  // a sender has just written when it reads whether the owner sleeps.
  alignas(64) std::mutex mutex_;
  SentMessage* sentFirst_ = nullptr;
  SentMessage* sentLast_ = nullptr;
  std::atomic<unsigned> arrivals_{0};
  Waker waker_;
  ChunkQueue<Message> foreignPosted_;

  // The owner's alone.
  alignas(64) ChunkQueue<Message> posted_;
  std::optional<int> quitCode_;
  bool heldSendsWaiting_ = false;  // heldSends_ are to be handled at the next drain
  session::Session* session_ = nullptr;
  // What other processes leave is in the inbox of the session's slot once the thread has one.
  session::ThreadSlot* sharedSlot_ = nullptr;
  std::uint32_t sharedSlotIndex_ = 0;
  std::uint32_t remoteDepth_ = 0;  // cross-process sends this thread waits in
  struct HeldSend {
    session::InboxRecord record;
    std::vector<unsigned char> bytes;
  };
  std::deque<HeldSend> heldSends_;
  // The buffer a drain takes each message's bytes into, kept from one drain to the next: a
  // copy-data message costs no allocation once warmed, and a send without bytes finds it ready,
  // with nothing to choose or set up on its way to the answer.
  std::vector<unsigned char> drainBytes_;
};

// The calling thread's queue once it has one, or null.
inline constinit thread_local ThreadQueue* currentQueue = nullptr;

// The calling thread's queue, made on first use and shut down when the thread ends.
ThreadQueue& startThreadQueue();
inline ThreadQueue& currentThreadQueue() {
  return currentQueue ? *currentQueue : startThreadQueue();
}

// Whether the calling thread is inside a procedure entered for another thread's send.
bool inForeignSend();

// Calls the procedure of a window owned by the calling thread; 0 when it is not such a window.
inline MessageResult callOwnWindow(const Message& message) {
  const auto own = windowTable().ownedBy(message.window, currentQueue);
  if (!own) return 0;
  return own.procedure(own.handle, message.id, message.wParam, message.lParam);
}

}  // namespace platform::posix
