// The host emulator's command lines, as a process of its own reads them on its standard input:
//   set <answer> <number>   maxDevices, maxIndexes, maxSources, maxDatabases, redundancy,
//                           redundancyMaster, slotReadLength,
//                           announceWindowOnRegister, closeWhenAsked (0 or 1 for the last two)
//   request tx|rx <device>  asks the device's registered client to become tx (IDRV_REQUEST_TX)
//                           or rx (IDRV_SET_RX)
//   send ... and record ...  (see send_commands.h)
//   quit
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "host_emulator.h"

namespace host {

enum class CommandResult { applied, quit, rejected };

// What a command has to say (the send commands' answers) goes to `out`.
CommandResult applyCommand(HostEmulator& host, const std::string& line, std::ostream& out);

}  // namespace host
