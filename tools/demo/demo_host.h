// The host the demo's infodriver talks to, driven by the host's own command lines (answers,
// sends to a client window, redundancy requests; host_commands.h, send_commands.h), with its
// trace reported line by line as it happens. On Linux it runs on a thread of this process; on
// Windows it is zelt-host.exe, a process of its own, as a real host is.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace demo {

class DemoHost {
 public:
  using Report = std::function<void(const std::string& line)>;
  virtual ~DemoHost() = default;

  // False when the host could not be started.
  virtual bool running() const = 0;
  // Hands one command line to the host. The host carries out its commands in order, but what
  // it sends reaches the infodriver only while the infodriver's thread dispatches.
  virtual void command(const std::string& line) = 0;
  // A mark behind every command given so far: passed once the host has carried them out. The
  // infodriver's thread must keep dispatching meanwhile, as the host may be sending to it.
  virtual int mark() = 0;
  virtual bool passed(int mark) const = 0;
  // The first trace line so far that contains the text; empty when none does.
  virtual std::string traced(const std::string& text) const = 0;
};

// Serves one device; `report` gets every trace line ("received IDRV_SET_SLOT ...") and every
// command the host refused ("rejected ...").
std::unique_ptr<DemoHost> startDemoHost(int device, DemoHost::Report report);

}  // namespace demo
