#include "thread_queue.h"

#include <thread>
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
  const origin::ForeignSend noted(message.window, message.id, message.wParam, message.lParam);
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
    if (handOff_.ended.load(std::memory_order_relaxed)) return false;
    foreignPosted_.push(message);
    markArrival(foreignPosts);
  }
  waker_.notify();
  return true;
}

bool ThreadQueue::send(SentMessage& message) {
  if (!has(sentMessages)) {
    auto expected = std::uint32_t{HandOff::free};
    if (handOff_.state.compare_exchange_strong(expected, HandOff::claimed)) {
      return handOver(message);
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (handOff_.ended.load(std::memory_order_relaxed)) return false;
    message.next = nullptr;
    (sentLast_ ? sentLast_->next : sentFirst_) = &message;
    sentLast_ = &message;
    markArrival(sentMessages);
  }
  waker_.notify();
  return true;
}

bool ThreadQueue::handOver(SentMessage& message) {
  // Pairs with shutdown(): either this sender sees the thread's end, or the ending thread sees
  // the claim and waits for the message to refuse it.
  if (handOff_.ended.load()) {
    handOff_.state.store(HandOff::free, std::memory_order_release);
    return false;
  }
  handOff_.message = message.message;
  handOff_.record = &message;
  message.handedOver = true;
  handOff_.state.store(HandOff::sent, std::memory_order_release);
  waker_.notify();
  return true;
}

// Takes the message in the hand-off if `wanted` holds for it, and frees the hand-off for the next
// sender at once: the words are copied out and the answer goes to the record. A message not
// wanted is handed back as it was, and the owner woken, since it may have looked meanwhile.
template <typename Wanted>
SentMessage* ThreadQueue::takeHandOffIf(Wanted wanted, Message& message) {
  // Looked at before the locked exchange: most calls find it empty (every message from another
  // process comes this way), and a failed exchange costs as much as a taken one.
  if (!handOffWaiting()) return nullptr;
  auto expected = std::uint32_t{HandOff::sent};
  if (!handOff_.state.compare_exchange_strong(expected, HandOff::taken, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
    return nullptr;
  }
  if (!wanted(handOff_)) {
    handOff_.state.store(HandOff::sent, std::memory_order_release);
    waker_.notify();
    return nullptr;
  }
  message = handOff_.message;
  SentMessage* const record = handOff_.record;
  handOff_.state.store(HandOff::free, std::memory_order_release);
  return record;
}

void ThreadQueue::awaitHandOffSettled() const {
  // A sender that claimed the hand-off is a few stores from handing its message over (or, having
  // seen the thread's end, from letting go), and one withdrawing hands another's message back as
  // soon: only the owner holds it longer, and it never does while it calls this.
  for (auto state = handOff_.state.load(); state == HandOff::claimed || state == HandOff::taken;
       state = handOff_.state.load()) {
    std::this_thread::yield();
  }
}

SentMessage* ThreadQueue::takeHandOff(Message& message) {
  return takeHandOffIf([](const HandOff&) { return true; }, message);
}

void ThreadQueue::handleHandOff() {
  Message message;
  if (SentMessage* const record = takeHandOff(message)) {
    TakenMessage taken(*record);
    taken.answer(callOwnWindowForSender(message));
  }
}

void ThreadQueue::refuseHandOff() {
  Message message;
  if (SentMessage* const record = takeHandOff(message)) complete(*record, 0);
}

void ThreadQueue::takeForeignPosts() {
  std::lock_guard lock(mutex_);
  while (!foreignPosted_.empty()) {
    posted_.push(foreignPosted_.front());
    foreignPosted_.pop();
  }
  clearArrival(foreignPosts);
}

SentMessage* ThreadQueue::takeSentMessage() {
  // A queued send leaves the flag set until it is taken, so without the flag there is nothing
  // to lock for; a send that comes meanwhile sets it and wakes the owner.
  if (!has(sentMessages)) return nullptr;
  std::lock_guard lock(mutex_);
  SentMessage* message = sentFirst_;
  if (!message) return nullptr;
  sentFirst_ = message->next;
  if (!sentFirst_) {
    sentLast_ = nullptr;
    clearArrival(sentMessages);
  }
  return message;
}

void ThreadQueue::handleEachSentMessage() {
  do {
    // Another process's first: what its sender waits through before the answer costs its trip
    // several times over, and this process's senders' order is kept among themselves alone. What
    // comes from other processes meanwhile the caller's next look finds.
    if (remoteArrived()) drainInbox(false);
    // A sender takes the hand-off only while nothing is queued, so its message came first.
    handleHandOff();
    while (auto* message = takeSentMessage()) {
      TakenMessage taken(*message);
      taken.answer(callOwnWindowForSender(message->message));
    }
  } while (sentToThis());
}

void ThreadQueue::refuseSentMessages() {
  refuseHandOff();
  while (auto* message = takeSentMessage()) complete(*message, 0);
}

bool ThreadQueue::withdraw(const SentMessage& message) {
  if (message.handedOver) {
    // Once taken, the hand-off may already carry another sender's message.
    Message withdrawn;
    return takeHandOffIf([&](const HandOff& handOff) { return handOff.record == &message; },
                         withdrawn) != nullptr;
  }
  std::lock_guard lock(mutex_);
  SentMessage* previous = nullptr;
  for (SentMessage* at = sentFirst_; at; previous = at, at = at->next) {
    if (at != &message) continue;
    (previous ? previous->next : sentFirst_) = at->next;
    if (sentLast_ == at) sentLast_ = previous;
    if (!sentFirst_) clearArrival(sentMessages);
    return true;
  }
  return false;
}

void ThreadQueue::forgetWindow(WindowHandle window) {
  awaitHandOffSettled();
  Message forgotten;
  if (SentMessage* const record = takeHandOffIf(
          [window](const HandOff& handOff) { return handOff.message.window == window; },
          forgotten)) {
    complete(*record, 0);
  }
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
    if (!sentFirst_) clearArrival(sentMessages);
  }
  while (refused) {
    SentMessage* const next = refused->next;
    complete(*refused, 0);
    refused = next;
  }
  if (has(foreignPosts)) takeForeignPosts();
  if (sharedSlot_) forgetRemoteMessagesFor(window);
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
  waker_.wait(
      [this] {
        return arrivals_.load(std::memory_order_acquire) != 0 || handOffWaiting() ||
               remoteArrived();
      },
      deadline);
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
      self_.waker_.wait(
          [this] { return isAnswered() || self_.sentToThis() || self_.remoteArrived(); },
          std::nullopt, WaitSite::answer);
      if (isAnswered()) return;
      self_.refuseSentMessages();
      self_.drainInbox(true);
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
    waker_.wait([&] { return pending.isAnswered() || sentToThis() || remoteArrived(); },
                std::nullopt, WaitSite::answer);
    if (pending.isAnswered()) return;
    handleEachSentMessage();
  }
}

bool ThreadQueue::awaitReplyUntil(ThreadQueue& receiver, SentMessage& message,
                                  Waker::Clock::time_point deadline) {
  PendingReply pending(*this, receiver, message);
  std::optional<Waker::Clock::time_point> until = deadline;
  for (;;) {
    waker_.wait([&] { return pending.isAnswered() || sentToThis(); }, until, WaitSite::answer);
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
    handOff_.ended.store(true);
    unanswered = sentFirst_;
    sentFirst_ = sentLast_ = nullptr;
    foreignPosted_.release();
    arrivals_.store(0, std::memory_order_relaxed);
  }
  awaitHandOffSettled();
  refuseHandOff();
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
  leaveSession();
}

std::optional<std::uint32_t> ThreadQueue::sessionSlot() {
  if (sharedSlot_) return sharedSlotIndex_;
  if (!session_) session_ = session::Session::process();
  if (!session_) return std::nullopt;
  const auto index = session_->attachThread();
  if (!index) {
    session::report(
        "every thread slot of the session is taken; this thread's windows are "
        "reachable from this process only");
    return std::nullopt;
  }
  sharedSlotIndex_ = *index;
  sharedSlot_ = &session_->slot(*index);
  waker_.sleepOn(&sharedSlot_->door.wake);
  return sharedSlotIndex_;
}

void ThreadQueue::leaveSession() {
  if (!sharedSlot_) return;
  session_->releaseThread(sharedSlotIndex_);
  waker_.sleepOn(nullptr);
  heldSendsWaiting_ = false;
  sharedSlot_ = nullptr;
}

namespace {

// A system message whose lParam points at data of the sender's own process cannot be carried
// across; Wine delivers none of these without their data, and neither does the stand-in.
bool carriesForeignPointer(MessageId id) {
  return id == platform::message::create || id == platform::message::nonClientCreate;
}

// A send from another process is answered whatever becomes of its procedure, 0 unless it
// returned a result.
class TakenRemoteSend {
 public:
  TakenRemoteSend(session::Session& session, const session::InboxRecord& record)
      : session_(session), record_(record) {}
  ~TakenRemoteSend() {
    if (!answered_) session_.answer(record_, 0);
  }
  TakenRemoteSend(const TakenRemoteSend&) = delete;
  TakenRemoteSend& operator=(const TakenRemoteSend&) = delete;
  void answer(MessageResult result) {
    answered_ = true;
    session_.answer(record_, result);
  }

 private:
  session::Session& session_;
  const session::InboxRecord& record_;
  bool answered_ = false;
};

}  // namespace

void ThreadQueue::handleRemoteSend(const session::InboxRecord& record,
                                   std::vector<unsigned char>& bytes, bool refuse) {
  TakenRemoteSend taken(*session_, record);
  if (refuse || carriesForeignPointer(record.id)) return;
  const Message message{handleFromValue(record.window), record.id,
                        static_cast<WParam>(record.wParam), static_cast<LParam>(record.lParam)};
  if (record.id != platform::message::copyData) {
    taken.answer(callOwnWindowForSender(message));
    return;
  }
  // The bytes are this thread's own copy: the procedure may read and write them as it likes. They
  // leave the buffer they came in for as long as it runs, since a drain nested in the procedure
  // takes the next message's bytes into the same buffer; they give it back their storage after.
  auto own = std::move(bytes);
  CopyDataRecord copy{static_cast<std::uintptr_t>(record.copyData), record.copySize,
                      record.hasCopyData && record.copySize > 0 ? own.data() : nullptr};
  Message copyData = message;
  copyData.lParam = record.hasCopyData ? reinterpret_cast<LParam>(&copy) : 0;
  taken.answer(callOwnWindowForSender(copyData));
  bytes = std::move(own);
}

void ThreadQueue::takeRemotePost(const session::InboxRecord& record) {
  if (record.id == platform::message::copyData || carriesForeignPointer(record.id)) {
    session::report(
        "a posted message that would carry a pointer from another process was "
        "dropped");
    return;
  }
  posted_.push(Message{handleFromValue(record.window), record.id,
                       static_cast<WParam>(record.wParam), static_cast<LParam>(record.lParam)});
}

void ThreadQueue::drainInbox(bool refuse) {
  if (!sharedSlot_) return;
  heldSendsWaiting_ = false;
  // Sends held back while a window was destroyed come first: they came first.
  while (!heldSends_.empty()) {
    auto held = std::move(heldSends_.front());
    heldSends_.pop_front();
    handleRemoteSend(held.record, held.bytes, refuse);
  }
  session::InboxRecord record{};
  while (session_->take(*sharedSlot_, record, drainBytes_)) {
    if (record.kind == session::RecordKind::post) {
      if (!refuse) takeRemotePost(record);
    } else {
      handleRemoteSend(record, drainBytes_, refuse);
    }
  }
}

// What other processes left for a window being destroyed: sends answered 0 now, posts dropped;
// what they left for other windows is taken in, the sends held for the next drain.
void ThreadQueue::forgetRemoteMessagesFor(WindowHandle window) {
  const auto handle = handleValue(window);
  for (auto at = heldSends_.begin(); at != heldSends_.end();) {
    if (at->record.window != handle) {
      ++at;
      continue;
    }
    session_->answer(at->record, 0);
    at = heldSends_.erase(at);
  }
  session::InboxRecord record{};
  std::vector<unsigned char> bytes;
  while (session_->take(*sharedSlot_, record, bytes)) {
    if (record.window == handle) {
      if (record.kind == session::RecordKind::send) session_->answer(record, 0);
    } else if (record.kind == session::RecordKind::post) {
      takeRemotePost(record);
    } else {
      heldSends_.push_back(HeldSend{record, std::move(bytes)});
      bytes.clear();
    }
  }
  heldSendsWaiting_ = !heldSends_.empty();
}

bool ThreadQueue::writeWhenRoom(const session::RemoteWindow& target,
                                const session::InboxRecord& record, const void* bytes) {
  std::optional<Waker::Clock::time_point> nextCheck;  // read only once the inbox was full
  for (;;) {
    switch (session_->write(target.slot, target.generation, record, bytes)) {
      case session::Written::yes:
        return true;
      case session::Written::closed:
        return false;
      case session::Written::full:
        break;
    }
    // The receiver may itself wait for this thread, whose own inbox it fills.
    handleSentMessages();
    waker_.waitAtMost([this] { return sentToThis() || remoteArrived(); },
                      std::chrono::microseconds(200), WaitSite::answer);
    const auto now = Waker::Clock::now();
    if (!nextCheck) nextCheck = now + session::liveCheckInterval;
    if (now >= *nextCheck) {
      if (!session_->isLive(target.slot, target.generation)) return false;
      nextCheck = now + session::liveCheckInterval;
    }
  }
}

std::optional<MessageResult> ThreadQueue::sendToOtherProcess(
    const session::RemoteWindow& target, session::InboxRecord& record, const void* bytes,
    std::optional<Waker::Clock::time_point> deadline) {
  const std::optional<MessageResult> none =
      deadline ? std::nullopt : std::optional<MessageResult>(0);
  if (!sessionSlot()) return none;
  if (remoteDepth_ >= session::answerCellCount) {
    session::report("cross-process sends nest too deep; this one is answered 0");
    return none;
  }
  auto& cell = sharedSlot_->answerCell(remoteDepth_);
  record.senderSlot = static_cast<std::uint16_t>(sharedSlotIndex_);
  record.answerCell = static_cast<std::uint8_t>(remoteDepth_);
  record.token = session::armedToken(cell);
  ++remoteDepth_;
  struct Depth {
    std::uint32_t& depth;
    session::AnswerCell& cell;
    std::uint64_t token;
    // Given up, the cell awaits the next token: a late answer claims nothing.
    ~Depth() {
      if (!session::answeredIn(cell, token)) session::awaitAnswer(cell, session::nextToken(token));
      --depth;
    }
  } depth{remoteDepth_, cell, record.token};
  if (!writeWhenRoom(target, record, bytes)) return none;
  const auto answered = [&] { return session::answeredIn(cell, record.token); };
  // The other process sending back before it answers is the likelier: its record is looked for
  // first.
  const auto anythingToDo = [&] { return answered() || remoteArrived() || sentToThis(); };
  for (;;) {
    if (deadline) {
      waker_.wait(anythingToDo,
                  std::min(Waker::Clock::now() + session::liveCheckInterval, *deadline),
                  WaitSite::answer);
    } else {
      waker_.waitAtMost(anythingToDo, session::liveCheckInterval, WaitSite::answer);
    }
    if (answered()) return cell.result.load(std::memory_order_relaxed);
    // A send back from another process is taken straight from the inbox: whatever a record's
    // receiver does between its arrival and its answer, the trip of the send it answers pays
    // several times over, and the looks of a general pass at sent messages are such work. Sends
    // from this process are handled in their order all the same; theirs and another process's
    // have none between them.
    const bool fromOtherProcess = remoteArrived();
    if (fromOtherProcess) drainInbox(false);
    if (sentToThis()) {
      handleEachSentMessage();
    } else if (!fromOtherProcess && !session_->mayStillAnswer(target.slot, target.generation)) {
      // A wait that ended with nothing to do lasted the interval: time to look at the receiver.
      // A closed inbox is being answered: only once it is free is a missing answer a lost one,
      // and an answer written before it was freed is seen here.
      return answered() ? std::optional(cell.result.load(std::memory_order_relaxed)) : none;
    }
    if (answered()) return cell.result.load(std::memory_order_relaxed);
    if (deadline && Waker::Clock::now() >= *deadline) return std::nullopt;
  }
}

void ThreadQueue::reopen() {
  std::lock_guard lock(mutex_);
  handOff_.ended.store(false, std::memory_order_relaxed);
}

}  // namespace platform::posix
