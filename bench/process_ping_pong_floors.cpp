#include "process_ping_pong_floors.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>

#include "waker.h"

namespace bench {
namespace {

// As long as the platform's waiter spins at most before it sleeps: its own constant.
constexpr auto spinBudget = platform::posix::spinBudget;

enum Turn : std::uint32_t { request, answer, stop };

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  // Not the private kind: the other process sleeps and wakes on the same word.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, nullptr,
          nullptr, 0);
}

void futexWakeAll(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr,
          0);
}

bool readWhole(int fd, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const auto got = ::read(fd, at, size);
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool writeWhole(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

}  // namespace

struct ProcessPingPong::Shared {
  alignas(64) std::atomic<std::uint32_t> turn{answer};
  std::atomic<std::uint32_t> sleepers{0};
  std::int64_t value = 0;
  alignas(64) std::int64_t request = 0;

  void handOver(Turn next, bool wake) {
    turn.store(next, std::memory_order_seq_cst);
    if (wake && sleepers.load(std::memory_order_seq_cst) > 0) futexWakeAll(turn);
  }
  void awaitTurnOtherThan(Turn current, bool sleep) {
    const auto spinUntil = std::chrono::steady_clock::now() + spinBudget;
    for (unsigned i = 0;; ++i) {
      if (turn.load(std::memory_order_acquire) != current) return;
      _mm_pause();
      if (sleep && (i & 63) == 63 && std::chrono::steady_clock::now() >= spinUntil) break;
    }
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (turn.load(std::memory_order_seq_cst) == current) futexWait(turn, current);
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
  }
};

ProcessPingPong::ProcessPingPong(Means means) : means_(means) {
  if (means_ == Means::socketPair) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, socket_) != 0) std::abort();
  } else {
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) std::abort();
    shared_ = new (memory) Shared;
  }
  child_ = fork();
  if (child_ == 0) {
    answerUntilStopped();
    _exit(0);
  }
}

ProcessPingPong::~ProcessPingPong() {
  if (means_ == Means::socketPair) {
    ::close(socket_[0]);
  } else {
    shared_->handOver(stop, true);
  }
  waitpid(child_, nullptr, 0);
  if (means_ == Means::socketPair) ::close(socket_[1]);
  if (shared_) munmap(shared_, sizeof(Shared));
}

std::int64_t ProcessPingPong::roundTrip(std::int64_t value) { return trip(value, true); }

std::int64_t ProcessPingPong::roundTripAwake(std::int64_t value) { return trip(value, false); }

std::int64_t ProcessPingPong::trip(std::int64_t value, bool maySleep) {
  if (means_ == Means::socketPair) {
    if (!writeWhole(socket_[0], &value, sizeof value) ||
        !readWhole(socket_[0], &value, sizeof value)) {
      return -1;
    }
    return value;
  }
  const bool sleeps = means_ != Means::sharedBusyWait;
  (means_ == Means::sharedRecordSpinThenFutex ? shared_->request : shared_->value) = value;
  shared_->handOver(request, sleeps);
  shared_->awaitTurnOtherThan(request, sleeps && maySleep);
  return shared_->value;
}

void ProcessPingPong::answerUntilStopped() {
  if (means_ == Means::socketPair) {
    ::close(socket_[0]);
    std::int64_t value = 0;
    while (readWhole(socket_[1], &value, sizeof value)) {
      ++value;
      if (!writeWhole(socket_[1], &value, sizeof value)) return;
    }
    return;
  }
  const bool sleeps = means_ != Means::sharedBusyWait;
  const bool record = means_ == Means::sharedRecordSpinThenFutex;
  for (;;) {
    shared_->awaitTurnOtherThan(answer, sleeps);
    if (shared_->turn.load(std::memory_order_acquire) == stop) return;
    shared_->value = (record ? shared_->request : shared_->value) + 1;
    shared_->handOver(answer, sleeps);
  }
}

}  // namespace bench
