// The baseline for a cross-thread round trip: what two threads pay to hand a request over and
// an answer back with nothing but std::mutex and std::condition_variable.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace bench {

class ConditionVariablePingPong {
 public:
  ConditionVariablePingPong();
  ~ConditionVariablePingPong();
  ConditionVariablePingPong(const ConditionVariablePingPong&) = delete;
  ConditionVariablePingPong& operator=(const ConditionVariablePingPong&) = delete;

  // Hands the value to the other thread and waits for its answer, value + 1.
  std::intptr_t roundTrip(std::intptr_t value);
  std::thread& answerer() { return answerer_; }

 private:
  void answerUntilStopped();

  std::mutex mutex_;
  std::condition_variable requested_;
  std::condition_variable answered_;
  std::intptr_t value_ = 0;
  bool pending_ = false;
  bool stopping_ = false;
  std::thread answerer_;
};

}  // namespace bench
