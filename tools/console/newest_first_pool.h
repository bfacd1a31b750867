// The view's threads, which serve its connections newest first. A connection that sends nothing
// holds a thread until the view gives up waiting for its request; served in the order they came,
// a thousand such connections would keep every request after them waiting for minutes, while
// newest first a request waits at most for one thread to give up.
//
// The connections that wait are bounded. Each waiting task owns its connection's socket and is
// all the pool knows of it: a task dropped would leak its socket, and a task answered "busy"
// would take a thread for as long as serving it, so neither makes room faster than serving. When
// the bound is reached the pool takes no more until a thread takes one: the server stops
// accepting meanwhile, and the system's listen queue holds (or refuses) the connections beyond.
// Each time that happens is counted, and the first time and every tenfold count after it are
// written as a diagnostic line.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace console {

class NewestFirstPool final : public httplib::TaskQueue {
 public:
  using Diagnostic = std::function<void(const std::string& line)>;
  static constexpr std::size_t defaultMostWaiting = 1024;

  // Without a diagnostic, the lines go to standard error.
  explicit NewestFirstPool(std::size_t threads, std::size_t mostWaiting = defaultMostWaiting,
                           Diagnostic diagnostic = {});
  ~NewestFirstPool() override;

  // Waits while `mostWaiting` tasks wait already.
  void enqueue(std::function<void()> task) override;
  // Runs what is queued (each task closes its connection), then ends the threads.
  void shutdown() override;

  // How many times a task came while the pool was full.
  std::size_t timesFull() const;

 private:
  void work();
  std::string fullLine(std::size_t count) const;

  const std::size_t mostWaiting_;
  const Diagnostic diagnostic_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable taken_;
  std::vector<std::function<void()>> tasks_;  // the newest last
  std::size_t timesFull_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace console
