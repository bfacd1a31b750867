// What tests see of a client beyond its interface: its window, its counts and the driver state,
// which they set directly where no operation of the client sets it yet.
#pragma once

#include "ccInfodriver.h"

struct ccInfodriverInspector {
  static platform::WindowHandle window(const ccInfodriver& client) { return client.messageWindow; }
  static platform::WindowHandle hostWindow(const ccInfodriver& client) { return client.hostWindow; }
  static void setHostWindow(ccInfodriver& client, platform::WindowHandle window) {
    client.hostWindow = window;
  }
  static std::uint32_t rxCount(const ccInfodriver& client) { return client.rxCount; }
  static std::uint32_t txCount(const ccInfodriver& client) { return client.txCount; }
  static bool nothingQueued(const ccInfodriver& client) { return client.posts.empty(); }
  static cc::redundancyState redundancy(const ccInfodriver& client) {
    return client.currentRedundancyState;
  }
  static void setDriverState(ccInfodriver& client, cc::driverState state) {
    client.currentDriverState = state;
  }
  static void setCallback(ccInfodriver& client, IccInfodriverCallback* callback) {
    client.callback = callback;
  }
};
