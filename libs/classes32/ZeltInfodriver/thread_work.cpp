#include "thread_work.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace ZeltInfodriverLibrary {
namespace {

// Private to the window's own class. Anyone may post it, from any process: it carries nothing,
// and all it makes the window do is run what was handed to it already.
constexpr platform::MessageId wakeUp = platform::message::user + 0x10;

// A piece of work that throws must not leave through the window procedure, which may sit
// below the system's own frames; the rest of the work still runs.
void runReporting(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    const std::string line =
        std::string("ccInfodriver: work handed to the object's thread threw: ") + error.what() +
        "\n";
    platform::outputDebugString(line.c_str());
  } catch (...) {
    platform::outputDebugString("ccInfodriver: work handed to the object's thread threw\n");
  }
}

}  // namespace

ThreadWork::ThreadWork() {
  char name[64];
  std::snprintf(name, sizeof name, "ZeltInfodriverThreadWork_%p", static_cast<void*>(this));
  className_ = name;
  platform::registerWindowClass(className_.c_str(), procedure, sizeof(void*));
  window_ = platform::createWindow(className_.c_str(), platform::WindowKind::messageOnly, this);
}

ThreadWork::~ThreadWork() {
  if (window_) platform::destroyWindow(window_);
  platform::unregisterWindowClass(className_.c_str(), nullptr);
}

void ThreadWork::hand(std::function<void()> work) {
  bool postWakeUp = false;
  {
    std::lock_guard lock(lock_);
    if (work) waiting_.push_back(std::move(work));
    postWakeUp = !std::exchange(wakeUpPosted_, true);
  }
  // A post that fails (the window is gone, the queue is full) leaves the next hand to try.
  if (postWakeUp && !platform::postMessage(window_, wakeUp, 0, 0)) {
    std::lock_guard lock(lock_);
    wakeUpPosted_ = false;
  }
}

void ThreadWork::runWaiting() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(lock_);
    work.swap(waiting_);
    wakeUpPosted_ = false;
  }
  for (const auto& piece : work) runReporting(piece);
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
