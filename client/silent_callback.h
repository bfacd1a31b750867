// A receiver that ignores every event: for a client whose events do not matter to its owner,
// and as a base for one that needs only some of them. It lives with the interface, below the
// tests, the benchmarks and the fuzzers that all make such clients, since a benchmark must not
// depend on the tests.
#pragma once

#include <string>

#include "IccInfodriverCallback.h"

class SilentCallback : public IccInfodriverCallback {
 public:
  void onSlotRequest(int, int, const std::string&) override {}
  void onClientMessage(int, int, const std::string&, const std::string&,
                       const std::string&) override {}
  void onRedundancyState(int, cc::redundancyState) override {}
  void onConnected(int) override {}
  void onDisconnected(int) override {}
};
