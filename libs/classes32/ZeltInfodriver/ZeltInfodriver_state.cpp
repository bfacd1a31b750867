// Redundancy, driver state, limits and counters: forwarded as they are, the enumerations as
// the same numbers.
#include "ZeltInfodriver.h"
#include "ccInfodriver.h"

namespace ZeltInfodriverLibrary {

void ZeltInfodriver::setRedundancyState(eRedundancyState state, bool force) {
  i->setRedundancyState(static_cast<cc::redundancyState>(state), force);
}

void ZeltInfodriver::setDriverState(eDriverState state, bool doNow, bool force) {
  i->setDriverState(static_cast<cc::driverState>(state), doNow, force);
}

eRedundancyState ZeltInfodriver::redundancyState() {
  return static_cast<eRedundancyState>(i->redundancyState());
}

std::int32_t ZeltInfodriver::setRedundancyMaster(std::uint32_t device) {
  return i->setRedundancyMaster(static_cast<int>(device));
}

bool ZeltInfodriver::counters(std::uint32_t& tx, std::uint32_t& rx) {
  unsigned sent = 0;
  unsigned received = 0;
  const bool changed = i->counters(&sent, &received);
  tx = sent;
  rx = received;
  return changed;
}

void ZeltInfodriver::resetCounters() { i->resetCounters(); }

void ZeltInfodriver::sendBufferedRevertives() { i->sendBufferedRevertives(); }

std::uint32_t ZeltInfodriver::maxDevices() { return i->maxDevices(); }
std::uint32_t ZeltInfodriver::maxSources() { return i->maxSources(); }
std::uint32_t ZeltInfodriver::maxIndexes() { return i->maxIndexes(); }
std::uint32_t ZeltInfodriver::maxDatabases() { return i->maxDatabases(); }

}  // namespace ZeltInfodriverLibrary
