#include "ccInfodriver.h"

#include <cstdio>
#include <string>

#include "ccConfig.h"
#include "diagnostic.h"
#include "host_libraries.h"
#include "host_messages.h"
#include "protocol_trace.h"

using namespace hostlink;

// Identifies the component inside the built library; kept in every binary that links the client
// because it shares the object file with the client's code.
[[gnu::used]] extern const char ccInfodriverSignature[] =
    "ZELT_SIG name=ccInfodriver,type=LIB,version=1.0.8.0,date=2026-12-18,author=ZeltInfodriver "
    "team,build=1";

namespace {

// How long the broadcast registration waits for each window when no host time-out is set: far
// longer than any host takes to answer, far shorter than a hung window hangs.
constexpr std::chrono::milliseconds broadcastAnswerTime{1000};

cc::redundancyState redundancyFromCode(platform::MessageResult code) {
  switch (code) {
    case 1:
      return cc::redundancyState::rx;
    case 2:
    case 3:
      return cc::redundancyState::tx;
    default:
      return cc::redundancyState::unknown;
  }
}

}  // namespace

ccInfodriver::ccInfodriver(IccInfodriverCallback* callback, const std::string& name)
    : ccCheck(name), callback(callback), workstation(ccConfig::workstationNumber()) {
  createMessageWindow();
}

ccInfodriver::~ccInfodriver() { tearDown(); }

void ccInfodriver::tearDown() {
  if (tornDown) return;
  tornDown = true;
  callback = nullptr;
  if (closeHostOnExit && hostWindow) {
    protocol_trace::message(protocol_trace::Direction::sent, platform::message::close, 0, 0);
    platform::postMessage(hostWindow, platform::message::close, 0, 0);
  }
  destroyMessageWindow();
  posts.release();
}

bool ccInfodriver::connect(int device, cc::ipcType ipc, std::int32_t ipcOptions) {
  // Without a window nothing from the host could arrive, and the host would be told window 0.
  if (!messageWindow) {
    client::diagnose("Cannot connect without a message window");
    return true;
  }
  if (isConnected()) disconnect();
  // A handler of the old connection's end may have released the client.
  if (tornDown) return true;
  this->device = device;
  this->ipc = ipc;
  this->ipcOptions = ipcOptions;
  hostWindow = nullptr;
  hostProcess = 0;

  locateHost();
  registerWithHost();
  // The host may have named its window (IDRV_SET_HOST_WINDOW) while the registration was
  // being delivered; and the window the locator named may be gone by now.
  if (!isConnected()) {
    hostWindow = nullptr;
    hostProcess = 0;
    protocol_trace::note("no host serves device " + std::to_string(device));
    return true;
  }

  readHostLimits();
  // A host that stopped answering within the host time-out is gone.
  if (!hostWindow) return true;
  if (callback) callback->onConnected(device);
  // Released by a handler: connected, but there is no one left to tell the state to.
  if (tornDown) return false;
  readRedundancyState();
  return !hostWindow;
}

// Without the locator or its export the registration is broadcast, as the protocol has it,
// and nothing is written on the diagnostic channel; only the protocol trace says why.
void ccInfodriver::locateHost() {
  const auto locator = platform::loadModule(locatorLibraryName);
  if (!locator) {
    protocol_trace::note("no host-locator library " + platform::moduleFileName(locatorLibraryName) +
                         "; the registration is broadcast");
    return;
  }
  const auto infoHwnd =
      reinterpret_cast<InfoHwndFunction>(platform::moduleSymbol(locator, locatorExportName));
  if (!infoHwnd) {
    protocol_trace::note(platform::moduleFileName(locatorLibraryName) + " has no export " +
                         locatorExportName + "; the registration is broadcast");
  } else {
    hostWindow = infoHwnd(device);
    hostProcess = platform::windowProcess(hostWindow);
    char line[256];
    std::snprintf(line, sizeof line, "ccInfodriver: Handle for Infodriver %d is 0x%0x", device,
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(hostWindow)));
    platform::outputDebugString(line);
  }
  platform::freeModule(locator);
}

void ccInfodriver::registerWithHost() {
  const auto target = hostWindow ? hostWindow : platform::broadcastWindow;
  const auto ownWindow = windowNumber(messageWindow);
  const auto registration = ipc == cc::ipcType::wm    ? IDRV_REGISTER_WM
                            : ipc == cc::ipcType::vek ? IDRV_REGISTER_VEK
                                                      : 0;
  if (!registration) return;
  protocol_trace::message(protocol_trace::Direction::sent, registration, ownWindow, device);
  if (target != platform::broadcastWindow) {
    sendToHostWindow(registration, ownWindow, device);
    return;
  }
  // Any window at all may be hung: none is waited for longer than a host would take.
  registeringByBroadcast = true;
  platform::sendMessageTimeout(target, registration, ownWindow, device,
                               hostBound().value_or(broadcastAnswerTime));
  registeringByBroadcast = false;
}

// The same queries as the application's, their answers kept for the checks.
void ccInfodriver::readHostLimits() {
  setDeviceLimit(maxDevices());
  setIndexLimit(maxIndexes());
  setSourceLimit(maxSources());
  setDatabaseLimit(maxDatabases());
}

void ccInfodriver::readRedundancyState() {
  currentRedundancyState = redundancyFromCode(sendPlainToHostWindow(IDRV_GET_REDUNDANCY, 0, 0));
  if (callback) callback->onRedundancyState(device, currentRedundancyState);
}

bool ccInfodriver::disconnect() {
  currentRedundancyState = cc::redundancyState::unknown;
  if (!isConnected()) return true;
  protocol_trace::message(protocol_trace::Direction::sent, IDRV_UNREGISTER, 0, device);
  // A host that does not answer in time has not taken the unregistration; the client is no
  // longer connected all the same.
  const bool unregistered = sendToHostWindow(IDRV_UNREGISTER, 0, device).has_value();
  hostWindow = nullptr;
  hostProcess = 0;
  ipc = cc::ipcType::none;
  if (callback) callback->onDisconnected(device);
  return !unregistered;
}

bool ccInfodriver::isConnected() { return hostWindow && platform::isWindow(hostWindow); }

int ccInfodriver::version() { return 1; }

void ccInfodriver::setCloseHostOnExit(bool close) { closeHostOnExit = close; }

platform::MessageResult ccInfodriver::sendPlainToHostWindow(platform::MessageId id,
                                                            platform::WParam wParam,
                                                            platform::LParam lParam) {
  protocol_trace::message(protocol_trace::Direction::sent, id, wParam, lParam);
  return sendToHostWindow(id, wParam, lParam).value_or(0);
}
