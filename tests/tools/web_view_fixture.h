// The console's web view served in-process, as zelt-console --http serves it: the host on a
// thread of its own, the demo's infodriver of device 12 on another that keeps dispatching, and
// the view on a free port of the loopback interface.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "command_runner.h"
#include "demo_infodriver.h"
#include "host_thread.h"
#include "live_state.h"
#include "own_configuration.h"
#include "platform.h"
#include "web_view.h"

namespace console::testing {

// The demo's infodriver on a thread of its own; `onDriverThread` runs an action there.
class DriverThread {
 public:
  explicit DriverThread(int device) {
    std::promise<void> connected;
    thread_ = std::thread([this, device, &connected] {
      demo::DemoInfodriver driver([](const std::string&) {});
      driver_ = &driver;
      EXPECT_FALSE(driver.driver().connect(static_cast<std::uint32_t>(device)));
      connected.set_value();
      while (!stop_) {
        platform::pumpMessagesUntil([this] { return stop_ || pending(); },
                                    std::chrono::milliseconds(50));
        runPending();
      }
    });
    connected.get_future().wait();
  }
  ~DriverThread() {
    stop_ = true;
    thread_.join();
  }
  void onDriverThread(std::function<void(demo::DemoInfodriver&)> action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
  }

 private:
  bool pending() {
    std::lock_guard lock(mutex_);
    return !actions_.empty();
  }
  void runPending() {
    std::deque<std::function<void(demo::DemoInfodriver&)>> actions;
    {
      std::lock_guard lock(mutex_);
      actions.swap(actions_);
    }
    for (auto& action : actions) action(*driver_);
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<std::function<void(demo::DemoInfodriver&)>> actions_;
  demo::DemoInfodriver* driver_ = nullptr;
  std::thread thread_;
};

class WebViewFixture : public ::testing::Test {
 protected:
  explicit WebViewFixture(WebViewOptions options = {}) {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    platform::setDebugOutputSink([](const std::string&) {});
    host().trace().setCapacity(0);
    host().slots().setChangeListener([this](int device, int index, std::string_view value) {
      live.slotChanged(device, index, value);
    });
    driver = std::make_unique<DriverThread>(12);
    std::ostringstream why;
    view = startWebView(options, live, runner, why);
    EXPECT_TRUE(view) << why.str();
  }
  ~WebViewFixture() override {
    view.reset();
    driver.reset();
    host().slots().setChangeListener(nullptr);
    platform::setDebugOutputSink(nullptr);
  }
  host::HostEmulator& host() { return hostThread.host(); }
  SessionSettings sessionSettings() {
    SessionSettings settings;
    settings.traceEntry = [this](const host::TraceEntry& entry) { live.traceAdded(entry); };
    return settings;
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(view->port()); }

  support::testing::OwnConfiguration configuration;
  host::HostThread hostThread{{12, 13}};
  LiveState live{hostThread.host(), {12, 13}};
  // The driver's thread dispatches by itself: what the view reads afterwards is waited for.
  Session session{hostThread, sessionSettings()};
  CommandRunner runner = makeCommandRunner(session, {&live});
  std::unique_ptr<DriverThread> driver;
  std::unique_ptr<WebView> view;
};

}  // namespace console::testing
