#include "driver_beside.h"

#include "broken_drivers.h"
#include "dispatching.h"

namespace console::testing {

// A crashed driver's window goes away with it; here that is the driver's disposal, which this
// thread does between its turns of dispatching, outside the driver's own events.
std::vector<conformance::CaseResult> judgeVariant(const std::string& variant,
                                                  host::HostThread& hostThread,
                                                  const conformance::SuiteSettings& settings) {
  conformance::Suite suite(hostThread, settings);
  const auto driver = makeDriver(variant);
  if (!driver || driver->driver().connect(static_cast<std::uint32_t>(settings.device))) return {};
  return whileDispatching([&] { return suite.run(); },
                          [&] {
                            driver->leaveIfAsked();
                            if (driver->crashed()) driver->driver().Dispose();
                          });
}

}  // namespace console::testing
