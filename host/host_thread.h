// A host emulator on a thread of its own, as a real host runs in a process of its own: the
// client's sends then block until the host's thread has answered them.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "host_emulator.h"

namespace host {

class HostThread {
 public:
  explicit HostThread(std::set<int> devices, Answers answers = {});
  ~HostThread();
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  // Its answers, registrations and trace may be read and set from any thread.
  HostEmulator& host() { return *host_; }
  // Runs the action on the host's thread and waits for it, e.g. to send to a client.
  void run(const std::function<void(HostEmulator&)>& action);
  // From another thread: holds the host's thread, which then answers nothing, as a hung host,
  // until resume() (or the end of the object).
  void hang();
  void resume();

 private:
  std::unique_ptr<HostEmulator> host_;
  // Reaches the thread even after the host's own window has been closed.
  platform::WindowHandle control_ = nullptr;
  std::thread thread_;
  // While hung: what holds the host's thread, and what lets it go.
  std::thread holder_;
  std::promise<void> release_;
};

}  // namespace host
