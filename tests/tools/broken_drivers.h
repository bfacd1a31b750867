// Infodrivers broken on purpose, one rule each, to prove that the conformance suite judges:
// each fails exactly the cases of the rule it breaks, and the demo's driver fails none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "demo_infodriver.h"

namespace console::testing {

class TestedDriver : public demo::DemoInfodriver {
 public:
  using DemoInfodriver::DemoInfodriver;
  // Gone without unregistering, as a process that ends at once; its window stays until the
  // object is destroyed.
  bool vanished() const { return vanished_; }
  // Done for, as a process that crashed.
  bool crashed() const { return crashed_; }

 protected:
  bool vanished_ = false;
  bool crashed_ = false;
};

struct Variant {
  std::string name;
  // The cases it must fail, and those it must leave skipped; every other case must pass.
  std::vector<std::string> failing;
  std::vector<std::string> skipped;
  // What each failing case's detail must say, where the reason is the point.
  std::string failureSays = {};
};

const std::vector<Variant>& variants();
// The variant's driver, or null for a name no variant has.
std::unique_ptr<TestedDriver> makeDriver(const std::string& variant);

}  // namespace console::testing
