#include "host_thread.h"

#include <future>

#include "control_window.h"

namespace host {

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
  runOnControlThread(control_, [&] { action(*host_); });
}

}  // namespace host
