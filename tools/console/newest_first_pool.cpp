/*
 * Worker threads take tasks from the back of a shared vector, so the last one queued runs first.
 * enqueue blocks its caller while the vector is at its bound, and a worker that takes a task wakes
 * one such caller. One mutex guards the shared state and is released while a task or the
 * diagnostic runs. shutdown lets the workers empty the vector before it joins them.
 */
#include "newest_first_pool.h"

#include <algorithm>
#include <iostream>

namespace console {
namespace {

// 1, 10, 100, ...: a flood that keeps the pool full says so a few times, not once a request.
bool isPowerOfTen(std::size_t count) {
  while (count >= 10 && count % 10 == 0) count /= 10;
  // 100 goes to 10 and then to 1; 120 stops at 12 and is none.
  return count == 1;
}

}  // namespace

NewestFirstPool::NewestFirstPool(std::size_t threads, std::size_t mostWaiting,
                                 Diagnostic diagnostic)
    : mostWaiting_(std::max<std::size_t>(mostWaiting, 1)),
      diagnostic_(diagnostic ? std::move(diagnostic)
                             : [](const std::string& line) { std::cerr << line << std::endl; }) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

NewestFirstPool::~NewestFirstPool() { shutdown(); }

void NewestFirstPool::enqueue(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (tasks_.size() >= mostWaiting_) {
    const auto count = ++timesFull_;
    if (isPowerOfTen(count)) {
      // A slow diagnostic must not hold up the workers; the wait below looks at the size afresh,
      // as room may have come meanwhile.
      lock.unlock();
      diagnostic_(fullLine(count));
      lock.lock();
    }
    taken_.wait(lock, [this] { return stopping_ || tasks_.size() < mostWaiting_; });
  }
  tasks_.push_back(std::move(task));
  lock.unlock();
  queued_.notify_one();
}

void NewestFirstPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  taken_.notify_all();
  for (auto& thread : threads_) {
    // After an explicit shutdown the destructor's call finds no thread joinable.
    if (thread.joinable()) thread.join();
  }
}

std::size_t NewestFirstPool::timesFull() const {
  std::lock_guard lock(mutex_);
  return timesFull_;
}

std::string NewestFirstPool::fullLine(std::size_t count) const {
  return "web view: " + std::to_string(mostWaiting_) +
         " connections wait to be served; no more are taken until one is (full " +
         std::to_string(count) + (count == 1 ? " time)" : " times)");
}

void NewestFirstPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Stopping alone ends no thread: what is still queued runs first.
      if (tasks_.empty()) return;
      task = std::move(tasks_.back());
      tasks_.pop_back();
    }
    taken_.notify_one();
    task();
  }
}

}  // namespace console
