// The web view's threads: newest first, and a bounded number of connections waiting for them.
#include "newest_first_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace console {
namespace {

// Holds the pool's one thread in a task until let go, and records what ran after it.
class HeldPool {
 public:
  explicit HeldPool(std::size_t mostWaiting)
      : pool(1, mostWaiting, [this](const std::string& line) {
          std::lock_guard lock(mutex_);
          lines_.push_back(line);
          changed_.notify_all();
        }) {
    pool.enqueue([this] {
      std::unique_lock lock(mutex_);
      holding_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return holding_; });
  }
  ~HeldPool() { release(); }

  std::function<void()> recording(const std::string& name) {
    return [this, name] {
      std::lock_guard lock(mutex_);
      ran_.push_back(name);
      changed_.notify_all();
    };
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> ranOnce(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ran_.size() >= count; });
    return ran_;
  }
  std::vector<std::string> linesOnce(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return lines_.size() >= count; });
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
  std::vector<std::string> ran_;
  std::vector<std::string> lines_;

 public:
  NewestFirstPool pool;  // last: its threads end before the rest goes
};

TEST(NewestFirstPool, ServesTheNewestWaitingFirst) {
  HeldPool held(NewestFirstPool::defaultMostWaiting);
  for (const char* name : {"first", "second", "third"}) held.pool.enqueue(held.recording(name));
  held.release();
  EXPECT_EQ(held.ranOnce(3), (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(held.pool.timesFull(), 0u);
}

// Beyond the bound a task waits for room, and nothing is lost: each runs once a thread is free.
TEST(NewestFirstPool, TakesNoMoreThanItsBoundUntilAThreadTakesOne) {
  HeldPool held(2);
  held.pool.enqueue(held.recording("first"));
  held.pool.enqueue(held.recording("second"));
  std::atomic<bool> taken{false};
  std::thread late([&] {
    held.pool.enqueue(held.recording("late"));
    taken = true;
  });
  EXPECT_EQ(held.linesOnce(1),
            (std::vector<std::string>{"web view: 2 connections wait to be served; no more are "
                                      "taken until one is (full 1 time)"}));
  // The one thread is held, so nothing can have made room.
  EXPECT_FALSE(taken);
  held.release();
  late.join();
  EXPECT_TRUE(taken);
  const auto ran = held.ranOnce(3);
  EXPECT_EQ(ran.size(), 3u);
  for (const char* name : {"first", "second", "late"}) {
    EXPECT_EQ(std::count(ran.begin(), ran.end(), name), 1) << name;
  }
  EXPECT_EQ(held.pool.timesFull(), 1u);
}

// A flood that keeps the pool full says so the first time and at every tenfold count, so the
// lines stay few however long it lasts.
TEST(NewestFirstPool, CountsEachTimeItIsFullAndSaysSoAtTenfoldCounts) {
  HeldPool held(1);
  held.pool.enqueue(held.recording("waiting"));
  std::vector<std::thread> late;
  for (int i = 0; i < 10; ++i) {
    late.emplace_back([&held, i] { held.pool.enqueue(held.recording(std::to_string(i))); });
  }
  const auto lines = held.linesOnce(2);
  held.release();
  for (auto& thread : late) thread.join();
  EXPECT_EQ(held.ranOnce(11).size(), 11u);
  EXPECT_EQ(held.pool.timesFull(), 10u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("(full 1 time)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("(full 10 times)"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace console
