// A window whose thread never answers while a test needs it not to: the hung window of a session.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "platform.h"
#include "test_window.h"

namespace platform::testing {

// A hidden top-level window whose thread makes it and then waits, looking at no message, until
// released; what was sent to it meanwhile it handles only then.
class HungWindow {
 public:
  // Counts each message the predicate picks once it handles it.
  explicit HungWindow(std::function<bool(MessageId)> counts) {
    std::promise<WindowHandle> created;
    auto ready = created.get_future();
    thread_ = std::thread([this, &created, counts = std::move(counts)] {
      OwnedWindow window(
          [this, &counts](WindowHandle, MessageId id, WParam,
                          LParam) -> std::optional<MessageResult> {
            if (counts(id)) ++answered;
            return std::nullopt;
          },
          WindowKind::hiddenTopLevel);
      created.set_value(window.handle());
      release_.get_future().wait();
      Message message;
      while (peekMessage(message, true)) dispatchMessage(message);
    });
    handle_ = ready.get();
  }
  ~HungWindow() { release(); }
  HungWindow(const HungWindow&) = delete;
  HungWindow& operator=(const HungWindow&) = delete;

  WindowHandle handle() const { return handle_; }
  void release() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }
  std::atomic<int> answered{0};

 private:
  std::promise<void> release_;
  std::thread thread_;
  WindowHandle handle_ = nullptr;
};

}  // namespace platform::testing
