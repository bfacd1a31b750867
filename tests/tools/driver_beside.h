// Where the driver under judgement runs: on Linux on this thread, beside the host's; on Windows
// in a process of its own, as an infodriver runs in the field.
#pragma once

#include <string>
#include <vector>

#include "conformance.h"

namespace console::testing {

std::vector<conformance::CaseResult> judgeVariant(const std::string& variant,
                                                  host::HostThread& hostThread,
                                                  const conformance::SuiteSettings& settings);

}  // namespace console::testing
