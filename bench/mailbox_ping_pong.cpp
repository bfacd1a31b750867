#include "mailbox_ping_pong.h"

#include <immintrin.h>

#include <cstring>

namespace bench {

MailboxPingPong::MailboxPingPong(Waiting waiting, std::size_t bytes)
    : waiting_(waiting),
      callerBlock_(bytes, 'c'),
      mailbox_(bytes),
      answererBlock_(bytes),
      eventBlock_(bytes),
      answerer_([this] { answerUntilStopped(); }) {}

MailboxPingPong::~MailboxPingPong() {
  request_ = Request::stop;
  handOver(toAnswerer_);
  answerer_.join();
}

std::intptr_t MailboxPingPong::roundTrips(std::intptr_t value, int trips) {
  for (int i = 0; i < trips; ++i) value = trip(value, Request::answer);
  return value;
}

std::intptr_t MailboxPingPong::roundTripsThenEvent(std::intptr_t value, int trips) {
  for (int i = 1; i < trips; ++i) value = trip(value, Request::answer);
  value = trip(value, Request::answerThenEvent);
  awaitAndEmpty(eventToCaller_);
  return value;
}

// The caller's block goes into the mailbox, the answerer copies it out and its own block back
// in, and the caller copies that out: each way, the bytes are written once and read once.
std::intptr_t MailboxPingPong::trip(std::intptr_t value, Request request) {
  std::memcpy(mailbox_.data(), callerBlock_.data(), mailbox_.size());
  value_ = value;
  request_ = request;
  handOver(toAnswerer_);
  awaitAndEmpty(toCaller_);
  std::memcpy(callerBlock_.data(), mailbox_.data(), mailbox_.size());
  return value_;
}

void MailboxPingPong::answerUntilStopped() {
  for (;;) {
    awaitAndEmpty(toAnswerer_);
    const auto request = request_;
    if (request == Request::stop) return;
    std::memcpy(answererBlock_.data(), mailbox_.data(), mailbox_.size());
    std::memcpy(mailbox_.data(), answererBlock_.data(), mailbox_.size());
    ++value_;
    handOver(toCaller_);
    if (request == Request::answerThenEvent) {
      std::memcpy(eventBlock_.data(), answererBlock_.data(), eventBlock_.size());
      handOver(eventToCaller_);
    }
  }
}

void MailboxPingPong::handOver(Side& side) {
  side.full.store(true, std::memory_order_release);
  if (waiting_ == Waiting::likeThePlatform) side.waker.notify();
}

void MailboxPingPong::awaitAndEmpty(Side& side) {
  const auto full = [&side] { return side.full.load(std::memory_order_acquire); };
  if (waiting_ == Waiting::likeThePlatform) {
    side.waker.wait(full);
  } else {
    while (!full()) _mm_pause();
  }
  side.full.store(false, std::memory_order_relaxed);
}

}  // namespace bench
