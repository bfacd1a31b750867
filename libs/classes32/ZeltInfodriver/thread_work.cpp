#include "thread_work.h"

#include <cstdio>
#include <utility>

#include "handler_failure.h"

namespace ZeltInfodriverLibrary {
namespace {

// Private to the window's own class. Anyone may post it, from any process: it carries nothing,
// and all it makes the window do is run what was handed to it already.
constexpr platform::MessageId wakeUp = platform::message::user + 0x10;

}  // namespace

ThreadWork::ThreadWork() {
  char name[64];
  std::snprintf(name, sizeof name, "ZeltInfodriverThreadWork_%p", static_cast<void*>(this));
  className_ = name;
  platform::registerWindowClass(className_.c_str(), procedure, sizeof(void*));
  window_ = platform::createWindow(className_.c_str(), platform::WindowKind::messageOnly, this);
}

ThreadWork::~ThreadWork() { close(); }

bool ThreadWork::hand(std::function<void()> work) {
  bool postWakeUp = false;
  {
    std::lock_guard lock(lock_);
    if (closed_) return false;
    if (work) waiting_.push_back(std::move(work));
    postWakeUp = !std::exchange(wakeUpPosted_, true);
  }
  // A post that fails (the thread's queue is full) leaves the next hand to try.
  if (postWakeUp && !platform::postMessage(window_, wakeUp, 0, 0)) {
    std::lock_guard lock(lock_);
    wakeUpPosted_ = false;
  }
  return true;
}

void ThreadWork::close() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(lock_);
    if (closed_.exchange(true)) return;
    dropped.swap(waiting_);
  }
  if (window_) platform::destroyWindow(std::exchange(window_, nullptr));
  platform::unregisterWindowClass(className_.c_str(), nullptr);
}

// A piece that throws stops at the window procedure as an event handler's exception does: a
// diagnostic line, and the library's dispatch call rethrows it. The rest of the batch still
// runs, unless a piece disposed of the object.
void ThreadWork::runWaiting() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(lock_);
    work.swap(waiting_);
    wakeUpPosted_ = false;
  }
  for (const auto& piece : work) {
    if (closed_) return;
    try {
      piece();
    } catch (...) {
      client::stopHandlerFailure();
    }
  }
}

platform::MessageResult PLATFORM_CALLBACK ThreadWork::procedure(platform::WindowHandle window,
                                                                platform::MessageId id,
                                                                platform::WParam wParam,
                                                                platform::LParam lParam) {
  if (id == platform::message::create) {
    platform::setWindowWord(window, 0,
                            reinterpret_cast<std::intptr_t>(platform::creationParameter(lParam)));
  } else if (id == wakeUp) {
    if (auto* work = reinterpret_cast<ThreadWork*>(platform::windowWord(window, 0))) {
      work->runWaiting();
    }
    return 0;
  }
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

}  // namespace ZeltInfodriverLibrary
