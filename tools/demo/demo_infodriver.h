// The demo's infodriver, written against the library's public header, as an application writes
// one: it accepts every slot request and publishes the value, answers every client message, and
// reports each event it receives.
//
// It follows the console's cooperation commands, client messages whose text is a command
// (docs/console.md): publish <index> <value>, say <text>, fail, ok, state, master <device>,
// hold <ms>, bye. Any other text is answered "got <text>".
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
  enum class Leaving { staying, asked, gone };

  explicit DemoInfodriver(Report report);
  virtual ~DemoInfodriver();
  DemoInfodriver(const DemoInfodriver&) = delete;
  DemoInfodriver& operator=(const DemoInfodriver&) = delete;

  ZeltInfodriverLibrary::ZeltInfodriver& driver() { return driver_; }

  // `bye` asks the driver to leave; whoever dispatches for it disposes of it then, outside
  // its own events (leaveIfAsked), and the program may end.
  Leaving leaving() const { return leaving_; }
  void leaveIfAsked();

  int connectedEvents = 0;
  int disconnectedEvents = 0;
  int slotRequestsPublished = 0;
  int clientMessagesAnswered = 0;
  ZeltInfodriverLibrary::eRedundancyState lastState =
      ZeltInfodriverLibrary::eRedundancyState::unknown;

 protected:
  virtual void slotRequest(std::uint32_t device, std::uint32_t index, const std::u16string& value);
  virtual void clientMessage(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                             const std::u16string& handle, const std::u16string& reference);
  // A client message back to the client that sent one.
  virtual void reply(std::uint32_t ws, std::uint32_t device, const std::u16string& text,
                     const std::u16string& handle, const std::u16string& reference);
  // Handles only the messages sent to this thread for that long, so that what the host sends
  // meanwhile queues up for one drain.
  static void hold(std::uint32_t milliseconds);

  // The driver state as last set, which `state` reports.
  bool ok_ = true;
  Leaving leaving_ = Leaving::staying;

 private:
  void connected(std::uint32_t device);
  void disconnected(std::uint32_t device);
  void redundancyState(std::uint32_t device, ZeltInfodriverLibrary::eRedundancyState state);
  // True when the text was a cooperation command, which it then carries out.
  bool cooperate(std::uint32_t ws, std::uint32_t device, const std::u16string& message,
                 const std::u16string& handle, const std::u16string& reference);

  Report report_;
  ZeltInfodriverLibrary::ZeltInfodriver driver_;
};

}  // namespace demo
