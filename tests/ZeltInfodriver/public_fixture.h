// What the tests of the public class share: a log into which the host's trace and the events
// are merged as they happen, handlers that write to it, and the captured debugger output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "ZeltInfodriver.h"
#include "host_emulator.h"
#include "installed_libraries.h"
#include "own_configuration.h"
#include "platform.h"

namespace ZeltInfodriverLibrary::testing {

using Events = std::vector<std::string>;

// UTF-16 as the tests write it: ASCII as it is, anything else as \uXXXX.
inline std::string shown(const std::u16string& text) {
  std::string result;
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      result += static_cast<char>(unit);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      result += escaped;
    }
  }
  return result;
}

class EventLog {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  Events events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  void follow(host::HostEmulator& host) {
    host.trace().setListener(
        [this](const host::TraceEntry& entry) { add("host " + host::describe(entry)); });
  }

 private:
  mutable std::mutex mutex_;
  Events events_;
};

// Handlers for every event, each writing one line; made from object and member function, so
// that a second delegate of the same pair removes the first.
class Recorder {
 public:
  explicit Recorder(EventLog& log) : log_(log) {}

  void connected(std::uint32_t device) { log_.add("ConnectedEvent " + std::to_string(device)); }
  void disconnected(std::uint32_t device) {
    log_.add("DisconnectedEvent " + std::to_string(device));
  }
  void slotRequest(std::uint32_t device, std::uint32_t index, const std::u16string& value) {
    log_.add("SlotRequestEvent " + std::to_string(device) + " " + std::to_string(index) + " '" +
             shown(value) + "'");
  }
  void clientMessage(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                     const std::u16string& handle, const std::u16string& reference) {
    log_.add("ClientMessageEvent " + std::to_string(ws) + " " + std::to_string(device) + " '" +
             shown(message) + "' '" + shown(handle) + "' '" + shown(reference) + "'");
  }
  void redundancyState(std::uint32_t device, eRedundancyState state) {
    log_.add("RedundancyStateEvent " + std::to_string(device) + " " +
             std::to_string(static_cast<int>(state)));
  }

  void addTo(ZeltInfodriver& driver) {
    driver.add_ConnectedEvent({this, &Recorder::connected});
    driver.add_DisconnectedEvent({this, &Recorder::disconnected});
    driver.add_SlotRequestEvent({this, &Recorder::slotRequest});
    driver.add_ClientMessageEvent({this, &Recorder::clientMessage});
    driver.add_RedundancyStateEvent({this, &Recorder::redundancyState});
  }

 private:
  EventLog& log_;
};

// The protected raisers in view, to raise events without a host.
class RaisingInfodriver : public ZeltInfodriver {
 public:
  using ZeltInfodriver::raise_ClientMessageEvent;
  using ZeltInfodriver::raise_ConnectedEvent;
  using ZeltInfodriver::raise_DisconnectedEvent;
  using ZeltInfodriver::raise_RedundancyStateEvent;
  using ZeltInfodriver::raise_SlotRequestEvent;
};

inline std::string received(platform::MessageId id, platform::WParam wParam = 0,
                            platform::LParam lParam = 0, std::string text = {}) {
  return "host " + host::describe({host::Direction::received, id, wParam, lParam, text});
}

// Keeps a configuration of the test's own, installs the host's libraries and collects the
// debugger output and message boxes.
class PublicClassTest : public ::testing::Test {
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
  }

  support::testing::OwnConfiguration configuration;
  EventLog log;
  EventLog debugLines;
  EventLog messageBoxes;
  Recorder recorder{log};
};

}  // namespace ZeltInfodriverLibrary::testing
