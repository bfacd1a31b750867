// The demo's infodriver, written against the library's public header alone, as an application
// writes one: it accepts every slot request and publishes the value, answers every client
// message, and reports each event it receives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ZeltInfodriver.h"

namespace demo {

// ASCII as it is, anything else as '?': enough for a readable trace.
std::string printable(const std::u16string& text);

class DemoInfodriver {
 public:
  using Report = std::function<void(const std::string& line)>;

  explicit DemoInfodriver(Report report);
  ~DemoInfodriver();
  DemoInfodriver(const DemoInfodriver&) = delete;
  DemoInfodriver& operator=(const DemoInfodriver&) = delete;

  ZeltInfodriverLibrary::ZeltInfodriver& driver() { return driver_; }

  int connectedEvents = 0;
  int disconnectedEvents = 0;
  int slotRequestsPublished = 0;
  int clientMessagesAnswered = 0;
  ZeltInfodriverLibrary::eRedundancyState lastState =
      ZeltInfodriverLibrary::eRedundancyState::unknown;

 private:
  void connected(std::uint32_t device);
  void disconnected(std::uint32_t device);
  void slotRequest(std::uint32_t device, std::uint32_t index, const std::u16string& value);
  void clientMessage(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                     const std::u16string& handle, const std::u16string& reference);
  void redundancyState(std::uint32_t device, ZeltInfodriverLibrary::eRedundancyState state);

  Report report_;
  ZeltInfodriverLibrary::ZeltInfodriver driver_;
};

}  // namespace demo
