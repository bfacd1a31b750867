#include "ping_pong_floors.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace bench {
namespace {

// A few hundred pauses: about the time a round trip between two running threads takes.
constexpr int spinPauses = 300;

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
}

void futexWakeAll(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}

}  // namespace

WordPingPong::WordPingPong(Waiting waiting)
    : waiting_(waiting), answerer_([this] { answerUntilStopped(); }) {}

WordPingPong::~WordPingPong() {
  handOver(stop);
  answerer_.join();
}

std::intptr_t WordPingPong::roundTrip(std::intptr_t value) {
  value_ = value;
  handOver(request);
  awaitTurnOtherThan(request);
  return value_;
}

void WordPingPong::answerUntilStopped() {
  for (;;) {
    awaitTurnOtherThan(answer);
    if (turn_.load(std::memory_order_acquire) == stop) return;
    ++value_;
    handOver(answer);
  }
}

void WordPingPong::handOver(Turn turn) {
  turn_.store(turn, std::memory_order_seq_cst);
  if (waiting_ == Waiting::spinThenFutex && sleepers_.load(std::memory_order_seq_cst) > 0) {
    futexWakeAll(turn_);
  }
}

void WordPingPong::awaitTurnOtherThan(Turn turn) {
  for (int i = 0; waiting_ == Waiting::busy || i < spinPauses; ++i) {
    if (turn_.load(std::memory_order_acquire) != turn) return;
    _mm_pause();
  }
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  while (turn_.load(std::memory_order_seq_cst) == turn) futexWait(turn_, turn);
  sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace bench
