// A client that ignores every event, connected to a device of the host it finds on one route.
// Shared by the benchmarks on both targets, so it needs nothing of Google Benchmark.
#pragma once

#include <string>

#include "ccInfodriver.h"
#include "platform.h"
#include "silent_callback.h"

namespace bench {

class SilentClient {
 public:
  // The line connect writes about the host's window would only clutter the results.
  SilentClient(int device, cc::ipcType route) : client_(&callback_, "ccInfodriver") {
    const auto previous = platform::setDebugOutputSink([](const std::string&) {});
    connected_ = !client_.connect(device, route, 0);
    platform::setDebugOutputSink(previous);
  }
  SilentClient(const SilentClient&) = delete;
  SilentClient& operator=(const SilentClient&) = delete;

  bool connected() const { return connected_; }
  ccInfodriver& operator*() { return client_; }
  ccInfodriver* operator->() { return &client_; }

 private:
  SilentCallback callback_;
  ccInfodriver client_;
  bool connected_ = false;
};

}  // namespace bench
