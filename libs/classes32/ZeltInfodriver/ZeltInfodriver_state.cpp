// Redundancy, driver state, limits and counters: forwarded as they are, the enumerations as
// the same numbers.
#include "ZeltInfodriver.h"
#include "client_call.h"

namespace ZeltInfodriverLibrary {

void ZeltInfodriver::setRedundancyState(eRedundancyState state, bool force) {
  const ClientCall client(i, "setRedundancyState");
  if (client) client->setRedundancyState(static_cast<cc::redundancyState>(state), force);
}

void ZeltInfodriver::setDriverState(eDriverState state, bool doNow, bool force) {
  const ClientCall client(i, "setDriverState");
  if (client) client->setDriverState(static_cast<cc::driverState>(state), doNow, force);
}

eRedundancyState ZeltInfodriver::redundancyState() {
  const ClientCall client(i, "redundancyState");
  return client ? static_cast<eRedundancyState>(client->redundancyState())
                : eRedundancyState::unknown;
}

std::int32_t ZeltInfodriver::setRedundancyMaster(std::uint32_t device) {
  const ClientCall client(i, "setRedundancyMaster");
  return client ? client->setRedundancyMaster(static_cast<int>(device)) : 0;
}

// Disposed, there are no counts: both 0, and nothing changed.
bool ZeltInfodriver::counters(std::uint32_t& tx, std::uint32_t& rx) {
  const ClientCall client(i, "counters");
  unsigned sent = 0;
  unsigned received = 0;
  const bool changed = client && client->counters(&sent, &received);
  tx = sent;
  rx = received;
  return changed;
}

void ZeltInfodriver::resetCounters() {
  const ClientCall client(i, "resetCounters");
  if (client) client->resetCounters();
}

void ZeltInfodriver::sendBufferedRevertives() {
  const ClientCall client(i, "sendBufferedRevertives");
  if (client) client->sendBufferedRevertives();
}

std::uint32_t ZeltInfodriver::maxDevices() {
  const ClientCall client(i, "maxDevices");
  return client ? client->maxDevices() : 0;
}
std::uint32_t ZeltInfodriver::maxSources() {
  const ClientCall client(i, "maxSources");
  return client ? client->maxSources() : 0;
}
std::uint32_t ZeltInfodriver::maxIndexes() {
  const ClientCall client(i, "maxIndexes");
  return client ? client->maxIndexes() : 0;
}
std::uint32_t ZeltInfodriver::maxDatabases() {
  const ClientCall client(i, "maxDatabases");
  return client ? client->maxDatabases() : 0;
}

}  // namespace ZeltInfodriverLibrary
