// The floors for a round trip between two processes: a child process answers through a word in
// shared memory (spinning for ever, or spinning as long as the platform's waiter does and then
// sleeping in a futex that both processes can wake), or through a Unix-domain stream socket pair.
// A cross-process send does more than any of them; how much more is the figure that matters.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

namespace bench {

class ProcessPingPong {
 public:
  // sharedRecordSpinThenFutex waits as sharedSpinThenFutex does, but the request travels in a
  // cache line of its own beside the word handed over, as a record in a ring behind a tail
  // must: the least any inbox that publishes whole records by moving a tail can cost.
  enum class Means { sharedBusyWait, sharedSpinThenFutex, sharedRecordSpinThenFutex, socketPair };

  explicit ProcessPingPong(Means means);
  ~ProcessPingPong();
  ProcessPingPong(const ProcessPingPong&) = delete;
  ProcessPingPong& operator=(const ProcessPingPong&) = delete;

  // Hands the value to the child and waits for its answer, value + 1.
  std::int64_t roundTrip(std::int64_t value);
  // As roundTrip(), waiting without ever sleeping: a child that had fallen asleep is then awake
  // and spinning when the next trip begins. Both sides spin for at most 20 us, and waking a
  // sleeper can take about as long on these machines: were the one waiting for the child's
  // answer to fall asleep too, the two could go on waking each other at every trip.
  std::int64_t roundTripAwake(std::int64_t value);
  pid_t child() const { return child_; }

 private:
  struct Shared;
  std::int64_t trip(std::int64_t value, bool maySleep);
  void answerUntilStopped();

  const Means means_;
  Shared* shared_ = nullptr;
  int socket_[2] = {-1, -1};
  pid_t child_ = -1;
};

}  // namespace bench
