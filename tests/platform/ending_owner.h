// A thread that ends inside a window procedure, and the senders that wait for it.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <exception>
#include <future>
#include <thread>
#include <vector>

#include "platform.h"
#include "test_window.h"

namespace platform::testing {

using namespace std::chrono_literals;

constexpr MessageId endNow = testMessage + 1;
constexpr MessageId sendBack = testMessage + 2;
constexpr MessageResult handledNormally = 7;

enum class Ending { threadExit, exceptionCaughtByTheThread };

struct EndOfThread {};

[[noreturn]] inline void endThread(Ending how) {
  if (how == Ending::exceptionCaughtByTheThread) throw EndOfThread{};
  pthread_exit(nullptr);
  std::terminate();  // not reached; not every pthread.h declares pthread_exit as not returning
}

// A thread with one window that ends the thread inside its procedure on `endNow`, after giving
// the other senders time to queue their messages behind the one being handled.
class EndingOwner {
 public:
  explicit EndingOwner(Ending how, WindowHandle* sendBackTo = nullptr) {
    std::promise<WindowHandle> created;
    auto ready = created.get_future();
    thread_ = std::thread([this, how, sendBackTo, &created] {
      try {
        OwnedWindow window([this, how, sendBackTo](WindowHandle, MessageId id, WParam,
                                                   LParam) -> std::optional<MessageResult> {
          if (id == testMessage) return handledNormally;
          if (id == sendBack) return sendMessage(*sendBackTo, sendBack, 0, 0);
          if (id != endNow) return std::nullopt;
          entered_.set_value();
          std::this_thread::sleep_for(100ms);
          endThread(how);
        });
        created.set_value(window.handle());
        runMessageLoop();
      } catch (const EndOfThread&) {
        // The thread's own code catches what left the procedure, and the thread ends.
      }
    });
    handle_ = ready.get();
  }
  ~EndingOwner() { thread_.join(); }
  EndingOwner(const EndingOwner&) = delete;
  EndingOwner& operator=(const EndingOwner&) = delete;

  WindowHandle handle() const { return handle_; }
  void waitUntilInsideTheProcedure() { entered_.get_future().wait(); }

 private:
  std::promise<void> entered_;
  std::thread thread_;
  WindowHandle handle_ = nullptr;
};

// Senders on threads of their own, each sending once.
class Senders {
 public:
  void start(WindowHandle window, MessageId id) {
    results_.push_back(
        std::async(std::launch::async, [window, id] { return sendMessage(window, id, 0, 0); }));
  }
  std::vector<MessageResult> results() {
    std::vector<MessageResult> all;
    for (auto& result : results_) {
      EXPECT_EQ(result.wait_for(20s), std::future_status::ready) << "a sender still waits";
      all.push_back(result.get());
    }
    return all;
  }

 private:
  std::vector<std::future<MessageResult>> results_;
};

// How the owner thread ends is the parameter.
class ThreadEnd : public ::testing::TestWithParam<Ending> {};

}  // namespace platform::testing
