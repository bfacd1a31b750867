// The native infodriver client: finds the host that owns a device, registers its hidden
// message window with it, and from then on talks to it through window messages.
//
// Everything runs on the thread that constructed the client, which must dispatch window
// messages for anything from the host to arrive. Results: true means refused, failed or did
// nothing; false means carried out (isConnected answers a question and is true for yes).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "IccInfodriverCallback.h"
#include "ccCheck.h"
#include "ccInfodriverPost.h"
#include "ccInfodriverTypes.h"
#include "platform.h"

class ccInfodriver : public ccCheck {
 public:
  // The window is made here, on the calling thread. When it cannot be, a message box says so
  // and the client exists without one: it can then receive nothing from the host.
  ccInfodriver(IccInfodriverCallback* callback, const std::string& name);
  // Posts WM_CLOSE to the host when asked to, unregisters from a live host, makes no callback.
  ~ccInfodriver() override;
  ccInfodriver(const ccInfodriver&) = delete;
  ccInfodriver& operator=(const ccInfodriver&) = delete;

  // False once connected and registered; true when no host window was found, in which case no
  // callback is made. Disconnects first from a host it is still connected to.
  bool connect(int device, cc::ipcType ipc, std::int32_t ipcOptions);
  // False when it unregistered from a live host (and reported onDisconnected), true otherwise.
  bool disconnect();
  bool isConnected();
  int version();
  void setCloseHostOnExit(bool close);

 private:
  static platform::MessageResult PLATFORM_CALLBACK windowProcedure(platform::WindowHandle window,
                                                                   platform::MessageId id,
                                                                   platform::WParam wParam,
                                                                   platform::LParam lParam);
  void createMessageWindow();
  void destroyMessageWindow();
  void locateHost();
  void registerWithHost();
  void readHostLimits();
  void readRedundancyState();
  platform::MessageResult sendToHostWindow(platform::MessageId id, platform::WParam wParam,
                                           platform::LParam lParam);

  IccInfodriverCallback* callback;
  platform::WindowHandle hostWindow = nullptr;
  platform::WindowHandle messageWindow = nullptr;
  cc::ipcType ipc = cc::ipcType::none;
  std::int32_t ipcOptions = 0;
  std::int32_t workstation = 0;
  std::int32_t device = 0;
  bool closeHostOnExit = false;
  std::uint32_t txCount = 0;
  std::uint32_t rxCount = 0;
  std::uint32_t txSeen = 0xFFFFFFFF;
  std::uint32_t rxSeen = 0xFFFFFFFF;
  cc::redundancyState currentRedundancyState = cc::redundancyState::unknown;
  cc::driverState currentDriverState = cc::driverState::ok;
  std::deque<ccInfodriverPost> posts;
};
