// The processor time a thread has used: what a waiting thread burns, whatever the other threads
// of the process do meanwhile.
#pragma once

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace bench {

inline std::chrono::nanoseconds cpuTimeOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

inline std::chrono::nanoseconds threadCpuTime() { return cpuTimeOf(CLOCK_THREAD_CPUTIME_ID); }

// The clock of another running thread of this process.
inline clockid_t cpuClockOf(std::thread& thread) {
  clockid_t clock{};
  pthread_getcpuclockid(thread.native_handle(), &clock);
  return clock;
}

}  // namespace bench
