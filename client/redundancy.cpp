// The redundancy and driver states the application sets, the host's limits as it answers them
// now, and the message counters.
#include "ccInfodriver.h"
#include "host_messages.h"

using namespace hostlink;

namespace {

constexpr unsigned unlimited = 0x7FFFFFFF;
constexpr unsigned defaultDatabaseLimit = 10;

// The code IDRV_SET_REDUNDANCY carries: 1 for rx, 2 for tx, 3 for tx whatever the other side.
constexpr platform::WParam rxCode = 1;
constexpr platform::WParam txCode = 2;
constexpr platform::WParam forcedTxCode = 3;

// A host that gives no limit, or no host at all, answers 0.
unsigned limitOrDefault(platform::MessageResult answer, unsigned defaultLimit) {
  const auto limit = static_cast<unsigned>(answer);
  return limit == 0 ? defaultLimit : limit;
}

}  // namespace

// The state and its callback follow the request, whatever the host makes of it.
void ccInfodriver::setRedundancyState(cc::redundancyState state, bool force) {
  switch (state) {
    case cc::redundancyState::tx:
      sendPlainToHostWindow(IDRV_SET_REDUNDANCY, force ? forcedTxCode : txCode, 0);
      break;
    case cc::redundancyState::rx:
      sendPlainToHostWindow(IDRV_SET_REDUNDANCY, rxCode, 0);
      break;
    default:
      return;
  }
  currentRedundancyState = state;
  if (callback) callback->onRedundancyState(device, state);
}

cc::redundancyState ccInfodriver::redundancyState() { return currentRedundancyState; }

// The host learns both devices in one word: the master's in the high half, ours in the low.
int ccInfodriver::setRedundancyMaster(int master) {
  const auto devices = (static_cast<std::uint32_t>(master) & 0xFFFF) << 16 |
                       (static_cast<std::uint32_t>(device) & 0xFFFF);
  return static_cast<int>(sendPlainToHostWindow(IDRV_SET_REDUNDANCY_MASTER,
                                                reinterpret_cast<platform::WParam>(hostWindow),
                                                static_cast<platform::LParam>(devices)));
}

// The host's health queries and its tx requests are answered from the driver state from now
// on; with doNow a healthy driver also takes over at once and a failed one steps back.
void ccInfodriver::setDriverState(cc::driverState state, bool doNow, bool force) {
  currentDriverState = state;
  if (!doNow) return;
  if (state == cc::driverState::ok) {
    setRedundancyState(cc::redundancyState::tx, force);
  } else if (state == cc::driverState::fail) {
    setRedundancyState(cc::redundancyState::rx, force);
  }
}

unsigned ccInfodriver::maxDevices() {
  return limitOrDefault(sendPlainToHostWindow(IDRV_GET_MAX_DEVICES, 0, 0), unlimited);
}

unsigned ccInfodriver::maxIndexes() {
  return limitOrDefault(sendPlainToHostWindow(IDRV_GET_MAX_INDEXES, 0, 0), unlimited);
}

unsigned ccInfodriver::maxSources() {
  return limitOrDefault(sendPlainToHostWindow(IDRV_GET_MAX_SOURCES, 0, 0), unlimited);
}

unsigned ccInfodriver::maxDatabases() {
  return limitOrDefault(sendPlainToHostWindow(IDRV_GET_MAX_DATABASES, 0, 0), defaultDatabaseLimit);
}

// The seen values start as all ones, so the first call after construction or a reset reports a
// change even when both counts are 0.
bool ccInfodriver::counters(unsigned* tx, unsigned* rx) {
  if (tx) *tx = txCount;
  if (rx) *rx = rxCount;
  const bool changed = txCount != txSeen || rxCount != rxSeen;
  txSeen = txCount;
  rxSeen = rxCount;
  return changed;
}

void ccInfodriver::resetCounters() {
  txCount = 0;
  rxCount = 0;
  txSeen = 0xFFFFFFFF;
  rxSeen = 0xFFFFFFFF;
}

void ccInfodriver::sendBufferedRevertives() {
  sendPlainToHostWindow(IDRV_SEND_BUFFERED_REVERTIVES, 0, 0);
}
