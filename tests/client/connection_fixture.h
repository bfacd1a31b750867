// What the connection tests share: one sequence into which the hosts' traces and the client's
// callbacks are merged as they happen, and the debugger output the client writes.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "IccInfodriverCallback.h"
#include "ccInfodriver.h"
#include "host_emulator.h"
#include "installed_libraries.h"
#include "own_configuration.h"
#include "platform.h"

namespace client::testing {

class EventLog {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Every protocol message the host receives or sends shows up here, prefixed with its name.
  void follow(host::HostEmulator& host, const std::string& hostName) {
    host.trace().setListener([this, hostName](const host::TraceEntry& entry) {
      add(hostName + " " + host::describe(entry));
    });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class RecordingCallback : public IccInfodriverCallback {
 public:
  explicit RecordingCallback(EventLog& log) : log_(log) {}
  void onSlotRequest(int device, int index, const std::string& value) override {
    log_.add("onSlotRequest " + std::to_string(device) + " " + std::to_string(index) + " " + value);
  }
  void onClientMessage(int ws, int device, const std::string& message, const std::string& handle,
                       const std::string& reference) override {
    log_.add("onClientMessage " + std::to_string(ws) + " " + std::to_string(device) + " " +
             message + " " + handle + " " + reference);
  }
  void onRedundancyState(int device, cc::redundancyState state) override {
    log_.add("onRedundancyState " + std::to_string(device) + " " +
             std::to_string(static_cast<int>(state)));
  }
  void onConnected(int device) override { log_.add("onConnected " + std::to_string(device)); }
  void onDisconnected(int device) override { log_.add("onDisconnected " + std::to_string(device)); }

 private:
  EventLog& log_;
};

// The client with its validation limits in view.
class InspectableClient : public ccInfodriver {
 public:
  using ccCheck::databaseLimit;
  using ccCheck::deviceLimit;
  using ccCheck::indexLimit;
  using ccCheck::sourceLimit;
  using ccInfodriver::ccInfodriver;
};

// How the expected sequences are written.
inline std::string received(const std::string& hostName, platform::MessageId id,
                            platform::WParam wParam = 0, platform::LParam lParam = 0) {
  return hostName + " " + host::describe({host::Direction::received, id, wParam, lParam, {}});
}
inline std::string sent(const std::string& hostName, platform::MessageId id,
                        platform::WParam wParam = 0, platform::LParam lParam = 0) {
  return hostName + " " + host::describe({host::Direction::sent, id, wParam, lParam, {}});
}

// Collects the debugger output and message boxes of a test, and puts the locator back. The
// configuration that a client reads is the test's own.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::installHostLibraries();
    platform::setDebugOutputSink([this](const std::string& line) { debugLines.add(line); });
    platform::setMessageBoxCapture([this](const std::string& text, const std::string& caption) {
      messageBoxes.add(caption + ": " + text);
    });
  }
  void TearDown() override {
    platform::setDebugOutputSink(nullptr);
    platform::setMessageBoxCapture(nullptr);
    host::useLocator(host::LocatorVariant::present);
  }

  support::testing::OwnConfiguration configuration;
  EventLog log;
  EventLog debugLines;
  EventLog messageBoxes;
  RecordingCallback callback{log};
};

}  // namespace client::testing
