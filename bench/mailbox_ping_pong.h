// The floor of every exchange between two threads: a mailbox through which one thread hands a
// block of bytes to the other and waits for a block back. The waiting side waits exactly as the
// platform's threads do, with the platform's own waker (the same spin budget, the same
// adaptation, then a futex), or, as a second floor, by spinning for ever. The platform's sends
// do more than this; how much more is the figure that matters.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "waker.h"

namespace bench {

class MailboxPingPong {
 public:
  enum class Waiting { likeThePlatform, busy };

  // `bytes` travel each way on every round trip, as a copy-data block does.
  explicit MailboxPingPong(Waiting waiting, std::size_t bytes = 0);
  ~MailboxPingPong();
  MailboxPingPong(const MailboxPingPong&) = delete;
  MailboxPingPong& operator=(const MailboxPingPong&) = delete;

  // `trips` round trips; each answer raises the value by one.
  std::intptr_t roundTrips(std::intptr_t value, int trips = 1);
  // As roundTrips, after which the other thread hands over the block once more on its own and
  // this one waits for it: an event that the last answered request led to, delivered later.
  std::intptr_t roundTripsThenEvent(std::intptr_t value, int trips);
  std::thread& answerer() { return answerer_; }

 private:
  enum class Request : std::uint32_t { answer, answerThenEvent, stop };

  // One direction of the mailbox: what its waiting thread waits for, and how it is woken.
  struct alignas(64) Side {
    std::atomic<bool> full{false};
    platform::posix::Waker waker;
  };

  void answerUntilStopped();
  void handOver(Side& side);
  void awaitAndEmpty(Side& side);
  std::intptr_t trip(std::intptr_t value, Request request);

  const Waiting waiting_;
  Side toAnswerer_;
  Side toCaller_;
  Side eventToCaller_;
  Request request_ = Request::answer;
  std::intptr_t value_ = 0;
  std::vector<char> callerBlock_;
  std::vector<char> mailbox_;
  std::vector<char> answererBlock_;
  std::vector<char> eventBlock_;
  std::thread answerer_;
};

}  // namespace bench
