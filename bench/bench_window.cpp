#include "bench_window.h"

#include <chrono>
#include <future>
#include <stdexcept>

namespace bench {
namespace {

using platform::LParam;
using platform::MessageResult;
using platform::WindowHandle;

WindowHandle windowIn(platform::WParam wParam) { return reinterpret_cast<WindowHandle>(wParam); }

void sleepMicroseconds(LParam microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

const char* benchWindowClass() {
  static const bool registered =
      platform::registerWindowClass("ZeltBenchWindow", benchWindowProcedure, 0);
  if (!registered) throw std::runtime_error("the benchmark window class cannot be registered");
  return "ZeltBenchWindow";
}

}  // namespace

MessageResult PLATFORM_CALLBACK benchWindowProcedure(WindowHandle window, platform::MessageId id,
                                                     platform::WParam wParam, LParam lParam) {
  switch (id) {
    case benchMessage::echo:
      return lParam + 1;
    case benchMessage::bounce:
      return platform::sendMessage(windowIn(wParam), benchMessage::echo, 0, lParam) + 1;
    case benchMessage::answerLate:
      sleepMicroseconds(lParam);
      return 1;
    case benchMessage::postLate:
      sleepMicroseconds(lParam);
      platform::postMessage(windowIn(wParam), benchMessage::echo, 0, 0);
      return 0;
    case benchMessage::stop:
      platform::postQuitMessage(0);
      return 0;
    default:
      return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
}

OwnedWindow::OwnedWindow()
    : handle_(
          platform::createWindow(benchWindowClass(), platform::WindowKind::messageOnly, nullptr)) {
  if (!handle_) throw std::runtime_error("a benchmark window cannot be created");
}

OwnedWindow::~OwnedWindow() { platform::destroyWindow(handle_); }

LoopThread::LoopThread() {
  std::promise<WindowHandle> created;
  auto ready = created.get_future();
  thread_ = std::thread([&created] {
    OwnedWindow window;
    created.set_value(window.handle());
    platform::runMessageLoop();
  });
  window_ = ready.get();
}

LoopThread::~LoopThread() {
  platform::postMessage(window_, benchMessage::stop, 0, 0);
  thread_.join();
}

}  // namespace bench
