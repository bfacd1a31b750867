// The host emulator's command lines, as a process of its own reads them on its standard input:
//   set <answer> <number>   maxDevices, maxIndexes, maxSources, maxDatabases, redundancy,
//                           redundancyMaster, slotReadLength (32 bits signed),
//                           announceWindowOnRegister, closeWhenAsked (0 or 1 for the last two)
//   request tx|rx <device>  asks the device's registered client to become tx (IDRV_REQUEST_TX)
//                           or rx (IDRV_SET_RX) and prints what it answered (driver_answers.h)
//   send ... and record ...  (see send_commands.h)
//   help                    lists them
//   quit
// A line the host cannot take is refused with its reason, which the process prints as
// "rejected <line>: <reason>".
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "host_emulator.h"

namespace host {

// help: the line asked for commandList(), which the caller prints where it lists commands.
enum class CommandResult { applied, quit, help, rejected };

// A result alone stands for its outcome, so that what has no reason to give returns just that.
struct CommandOutcome {
  CommandOutcome(CommandResult result = CommandResult::applied, std::string reason = {})
      : result(result), reason(std::move(reason)) {}
  CommandResult result;
  // Why a rejected line was not taken, e.g. "device 9 is not served here (serving 12)".
  std::string reason;
  bool operator==(const CommandOutcome&) const = default;
};

// What a command has to say (the driver's answers to the sends and requests) goes to `out`.
CommandOutcome applyCommand(HostEmulator& host, const std::string& line, std::ostream& out);

// What the host answers a rejected line with.
std::string rejectionLine(const std::string& line, const std::string& reason);

// What help prints: every command with its arguments.
std::string commandList();

// The window of the infodriver registered for a device the host serves; a Rejection that says
// which is missing otherwise.
platform::WindowHandle registeredClient(const HostEmulator& host, int device);

}  // namespace host
