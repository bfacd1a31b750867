// The processor time the calling thread has used: what a waiting thread burns, whatever the
// other threads of the process do meanwhile.
#pragma once

#include <time.h>

#include <chrono>

namespace bench {

inline std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace bench
