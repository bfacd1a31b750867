#include "condition_variable_ping_pong.h"

namespace bench {

ConditionVariablePingPong::ConditionVariablePingPong()
    : answerer_([this] { answerUntilStopped(); }) {}

ConditionVariablePingPong::~ConditionVariablePingPong() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  requested_.notify_one();
  answerer_.join();
}

std::intptr_t ConditionVariablePingPong::roundTrip(std::intptr_t value) {
  {
    std::lock_guard lock(mutex_);
    value_ = value;
    pending_ = true;
  }
  // Notifying after the unlock spares the woken thread from blocking on the mutex at once.
  requested_.notify_one();
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [this] { return !pending_; });
  return value_;
}

void ConditionVariablePingPong::answerUntilStopped() {
  std::unique_lock lock(mutex_);
  for (;;) {
    requested_.wait(lock, [this] { return pending_ || stopping_; });
    if (stopping_) return;
    ++value_;
    pending_ = false;
    lock.unlock();
    answered_.notify_one();
    lock.lock();
  }
}

}  // namespace bench
