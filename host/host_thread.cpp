#include "host_thread.h"

#include <future>

#include "control_messages.h"

namespace host {
namespace {

platform::MessageResult PLATFORM_CALLBACK controlProcedure(platform::WindowHandle window,
                                                           platform::MessageId id,
                                                           platform::WParam wParam,
                                                           platform::LParam lParam) {
  if (id != hostRunOnThread) return platform::defaultWindowProcedure(window, id, wParam, lParam);
  (*reinterpret_cast<const std::function<void()>*>(lParam))();
  return 1;
}

platform::WindowHandle createControlWindow() {
  constexpr const char* className = "ZeltHostThreadControl";
  [[maybe_unused]] static const bool registered =
      platform::registerWindowClass(className, controlProcedure, 0);
  return platform::createWindow(className, platform::WindowKind::messageOnly, nullptr);
}

}  // namespace

HostThread::HostThread(std::set<int> devices, Answers answers) {
  std::promise<void> started;
  thread_ = std::thread([&] {
    host_ = std::make_unique<HostEmulator>(std::move(devices), answers);
    control_ = createControlWindow();
    started.set_value();
    platform::runMessageLoop();
    host_.reset();
    platform::destroyWindow(control_);
  });
  started.get_future().wait();
}

HostThread::~HostThread() {
  run([](HostEmulator&) { platform::postQuitMessage(0); });
  thread_.join();
}

void HostThread::run(const std::function<void(HostEmulator&)>& action) {
  const std::function<void()> onHostThread = [&] { action(*host_); };
  platform::sendMessage(control_, hostRunOnThread, 0,
                        reinterpret_cast<platform::LParam>(&onHostThread));
}

}  // namespace host
