// The view's threads, which serve its connections newest first. A connection that sends nothing
// holds a thread until the view gives up waiting for its request; served in the order they came,
// a thousand such connections would keep every request after them waiting for minutes, while
// newest first a request waits at most for one thread to give up.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace console {

class NewestFirstPool final : public httplib::TaskQueue {
 public:
  explicit NewestFirstPool(std::size_t threads);
  ~NewestFirstPool() override;

  void enqueue(std::function<void()> task) override;
  // Runs what is queued (each task closes its connection), then ends the threads.
  void shutdown() override;

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::vector<std::function<void()>> tasks_;  // the newest last
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace console
