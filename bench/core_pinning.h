// Where the two threads of a round trip run. Left to the scheduler on a busy machine, both often
// land on one core for a while, and a waiter that spins then only holds off the thread it waits
// for: the figure would measure the scheduler. With two or more cores allowed, the benchmark
// puts the calling thread on the first and the other thread on the second, for the floors and
// the platform alike; with one core both share it, as they would anyway.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace bench {

inline std::vector<int> allowedCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  std::vector<int> allowed;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return allowed;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &cores)) allowed.push_back(core);
  }
  return allowed;
}

// The cores the benchmark was started on, asked as it loads. Asked again once a guard has pinned
// this thread, they would be that one core, and a second guard would leave its thread unpinned,
// free to share the core this thread spins on.
inline const std::vector<int>& startingCores() {
  static const std::vector<int> cores = allowedCores();
  return cores;
}
inline const bool startingCoresNoted = !startingCores().empty();

inline void pinTo(pthread_t thread, int core) {
  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(core, &only);
  pthread_setaffinity_np(thread, sizeof only, &only);
}

// Pins this thread and the other to cores of their own, when there are two to have. Returns a
// guard that gives this thread back all the cores it was allowed.
class PinnedPair {
 public:
  explicit PinnedPair(std::thread& other) : PinnedPair(other.native_handle()) {}
  explicit PinnedPair(pthread_t other) : allowed_(startingCores()) {
    if (allowed_.size() < 2) return;
    pinTo(pthread_self(), allowed_[0]);
    pinTo(other, allowed_[1]);
  }
  ~PinnedPair() {
    if (allowed_.size() < 2) return;
    cpu_set_t all;
    CPU_ZERO(&all);
    for (const int core : allowed_) CPU_SET(core, &all);
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
  }
  PinnedPair(const PinnedPair&) = delete;
  PinnedPair& operator=(const PinnedPair&) = delete;

 private:
  std::vector<int> allowed_;
};

}  // namespace bench
