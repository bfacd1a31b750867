// The host console's command interpreter: what a developer types to make the host emulator do
// what a real host does to an infodriver. It extends the host's own command lines (its
// answers, redundancy requests and quit, host_commands.h) with messages to the infodriver of a
// device on a chosen route, health queries, the disconnect notice and the slot store.
//
// An infodriver's own test program can run it in-process against its own driver: run the
// emulator on a thread of its own (host::HostThread), give each line to runCommand on that
// thread (HostThread::run), and let the driver's thread dispatch its messages.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "host_emulator.h"

namespace console {

enum class Outcome { done, quit, rejected };

// Runs one command line on the host's thread and writes what it did to `out`. A line that is
// empty or starts with '#' does nothing.
Outcome runCommand(host::HostEmulator& host, const std::string& line, std::ostream& out);

// What --help prints: every command with its arguments.
std::string commandHelp();

}  // namespace console
