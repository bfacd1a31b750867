#include "host_thread.h"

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
  resume();
  run([](HostEmulator&) { platform::postQuitMessage(0); });
  thread_.join();
}

void HostThread::run(const std::function<void(HostEmulator&)>& action) {
  runOnControlThread(control_, [&] { action(*host_); });
}

void HostThread::hang() {
  if (holder_.joinable()) return;
  release_ = std::promise<void>();
  std::promise<void> holding;
  holder_ = std::thread([this, &holding, released = release_.get_future()] {
    run([&](HostEmulator&) {
      holding.set_value();
      released.wait();
    });
  });
  holding.get_future().wait();
}

void HostThread::resume() {
  if (!holder_.joinable()) return;
  release_.set_value();
  holder_.join();
}

}  // namespace host
