// Linked into a benchmark binary, keeps a second thread alive for the whole run. A process that
// has only ever had one thread lets the C++ library skip the atomic operations of reference
// counting; an infodriver never runs like that, so a figure taken so would flatter.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "summary.h"

namespace bench {
namespace {

class SecondThread {
 public:
  SecondThread()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          ending_.wait(lock, [this] { return end_; });
        }) {}
  ~SecondThread() {
    {
      std::lock_guard lock(mutex_);
      end_ = true;
    }
    ending_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ending_;
  bool end_ = false;
  std::thread thread_;
};

const SecondThread alive;
[[maybe_unused]] const bool noted = noteCondition("a second thread alive");

}  // namespace
}  // namespace bench
