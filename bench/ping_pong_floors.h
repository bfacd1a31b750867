// The floors for a cross-thread round trip: two threads that hand a value over and back through
// one shared word, either spinning on it for ever or spinning briefly and then sleeping on it in
// the kernel (a futex). A round trip of the platform does more than either; how much more is the
// figure that matters, since a blocking baseline alone would let any spinning design look good.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace bench {

class WordPingPong {
 public:
  enum class Waiting { busy, spinThenFutex };

  explicit WordPingPong(Waiting waiting);
  ~WordPingPong();
  WordPingPong(const WordPingPong&) = delete;
  WordPingPong& operator=(const WordPingPong&) = delete;

  // Hands the value to the other thread and waits for its answer, value + 1.
  std::intptr_t roundTrip(std::intptr_t value);
  std::thread& answerer() { return answerer_; }

 private:
  // Whose turn it is; the futex sleeps on this word.
  enum Turn : std::uint32_t { request, answer, stop };

  void answerUntilStopped();
  void handOver(Turn turn);
  void awaitTurnOtherThan(Turn turn);

  const Waiting waiting_;
  alignas(64) std::atomic<std::uint32_t> turn_{answer};
  std::atomic<std::uint32_t> sleepers_{0};
  std::intptr_t value_ = 0;
  std::thread answerer_;
};

}  // namespace bench
