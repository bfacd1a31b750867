#include "driver_beside.h"

#include "child_process.h"

namespace console::testing {

// The driver is zelt-conformance-driver, built beside this test, which ends once it has left,
// or once the host has gone.
std::vector<conformance::CaseResult> judgeVariant(const std::string& variant,
                                                  host::HostThread& hostThread,
                                                  const conformance::SuiteSettings& settings) {
  conformance::Suite suite(hostThread, settings);
  host::ChildProcess driver(host::besideThisProgram("zelt-conformance-driver"),
                            {variant, std::to_string(settings.device)});
  if (!driver.started()) return {};
  return suite.run();
}

}  // namespace console::testing
