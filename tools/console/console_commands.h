// The host console's commands that act on the host: what a developer types to make the host
// emulator do what a real host does to an infodriver. They extend the host's own command lines
// (its answers, sends on any route and quit, host_commands.h) with messages to the infodriver
// of a device on a chosen route, redundancy requests and health queries with the driver's
// answers, the disconnect notice and the slot store.
//
// runCommand runs on the host's thread. The scripted steps that wait and check (wait, expect,
// sleep) need the host's thread to keep running meanwhile: they belong to console::Session
// (session.h), which hands every other line to runCommand.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host_emulator.h"

namespace console {

enum class Outcome { done, quit, rejected, failed };

struct Result {
  Outcome outcome = Outcome::done;
  // Why a line was rejected, or what a failed step expected and what arrived.
  std::string reason;
  // The driver's answer to the last message the line sent it, when one was sent.
  std::optional<long long> answer;
  // Every answer of the driver to the line's messages, in order.
  std::vector<long long> answers;
  // The last delivery through the interface library, with the driver's own answer to
  // IDRV_VEK_DELIVERY; `answer` is then the result inside, when the driver returned the
  // library's answer, else what it returned.
  std::optional<host::InterfaceAnswer> delivery;
  // The line a wait found.
  std::string matched;
};

struct CommandSettings {
  // The workstation number that `tell` addresses its lines to: this machine's, unless the
  // console was told another.
  int workstation = 0;
};

// Runs one command line on the host's thread and writes what it did to `out`: for every message
// sent to a driver, its answer and what that answer means. A line that is empty or starts with
// '#' does nothing.
Result runCommand(host::HostEmulator& host, const std::string& line, std::ostream& out,
                  const CommandSettings& settings = {});

// What `help` and --help print: every command with its arguments and an example.
std::string commandHelp();

}  // namespace console
