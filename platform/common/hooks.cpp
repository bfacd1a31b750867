#include "common/hooks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "platform.h"

namespace platform {
namespace {

// The hooks are replaced rarely and called from any thread. Callers take a shared copy under
// the lock and call it outside, so a sink may itself write debug output or be replaced while
// another thread is inside it.
template <typename Function>
class Hook {
 public:
  Function exchange(Function replacement) {
    auto next = replacement ? std::make_shared<Function>(std::move(replacement)) : nullptr;
    std::lock_guard lock(mutex_);
    auto previous = std::exchange(current_, std::move(next));
    return previous ? *previous : Function{};
  }
  std::shared_ptr<Function> current() {
    std::lock_guard lock(mutex_);
    return current_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<Function> current_;
};

Hook<DebugOutputSink>& debugSink() {
  static auto* hook = new Hook<DebugOutputSink>;
  return *hook;
}
Hook<MessageBoxCapture>& messageBoxCapture() {
  static auto* hook = new Hook<MessageBoxCapture>;
  return *hook;
}
std::atomic<bool> creationFails{false};

}  // namespace

DebugOutputSink setDebugOutputSink(DebugOutputSink sink) {
  return debugSink().exchange(std::move(sink));
}

MessageBoxCapture setMessageBoxCapture(MessageBoxCapture capture) {
  return messageBoxCapture().exchange(std::move(capture));
}

void failWindowCreation(bool fail) { creationFails.store(fail); }

namespace hooks {

bool divertDebugOutput(const char* text) {
  auto sink = debugSink().current();
  if (!sink) return false;
  (*sink)(text ? text : "");
  return true;
}

bool divertMessageBox(const char* text, const char* caption) {
  auto capture = messageBoxCapture().current();
  if (!capture) return false;
  (*capture)(text ? text : "", caption ? caption : "");
  return true;
}

bool windowCreationFails() { return creationFails.load(); }

}  // namespace hooks
}  // namespace platform
