#include "console_commands.h"

#include <functional>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "host_commands.h"
#include "host_messages.h"

namespace console {
namespace {

using namespace hostlink;

// A command's words after its name, and the rest of the line for a text that has blanks.
struct Arguments {
  std::istringstream words;
  std::string rest() {
    std::string text;
    std::getline(words >> std::ws, text);
    return text;
  }
};

struct Command {
  const char* usage;
  const char* what;
  std::function<Outcome(host::HostEmulator&, Arguments&, std::ostream&)> run;
};

// The infodriver registered for a device, or nothing after saying why.
platform::WindowHandle clientOf(host::HostEmulator& host, Arguments& arguments, std::ostream& out) {
  int device = 0;
  if (!(arguments.words >> device)) return nullptr;
  const auto registration = host.registration(device);
  if (!registration) {
    out << "no infodriver registered for device " << device << "\n";
    return nullptr;
  }
  return registration->clientWindow;
}

// wm: wrapped in copy-data; vek: through the interface library.
Outcome sendText(host::HostEmulator& host, Arguments& arguments, std::ostream& out,
                 platform::MessageId id, bool withIndex) {
  std::string route;
  arguments.words >> route;
  if (route != "wm" && route != "vek") return Outcome::rejected;
  const auto client = clientOf(host, arguments, out);
  if (!client) return Outcome::rejected;
  int index = 0;
  if (withIndex && !(arguments.words >> index)) return Outcome::rejected;
  const auto text = arguments.rest();
  platform::MessageResult answer = 0;
  if (route == "wm") {
    const auto reply = host.sendByCopyData(client, id, static_cast<platform::WParam>(index), text);
    answer = reply ? reply->result : 0;
  } else {
    answer = host.sendThroughInterface(client, id, index, text);
  }
  out << messageName(id) << " answered " << answer << "\n";
  return Outcome::done;
}

// Messages without a text, straight to the infodriver's window; each answer is shown.
Outcome sendPlain(host::HostEmulator& host, Arguments& arguments, std::ostream& out,
                  std::initializer_list<platform::MessageId> ids) {
  const auto client = clientOf(host, arguments, out);
  if (!client) return Outcome::rejected;
  for (const auto id : ids) {
    out << messageName(id) << " answered " << host.sendToClient(client, id, 0, 0) << "\n";
  }
  return Outcome::done;
}

Outcome showSlots(host::HostEmulator& host, Arguments& arguments, std::ostream& out) {
  int device = 0, first = 1, last = 0;
  if (!(arguments.words >> device >> first >> last) || first > last) return Outcome::rejected;
  for (int index = first; index <= last; ++index) {
    if (const auto value = host.slots().value(device, index)) {
      out << "slot " << device << "/" << index << " \"" << *value << "\"\n";
    }
  }
  out << host.slots().count(device) << " slots held for device " << device << "\n";
  return Outcome::done;
}

const std::vector<std::pair<std::string, Command>>& commands() {
  static const std::vector<std::pair<std::string, Command>> table = {
      {"slot",
       {"slot <wm|vek> <device> <index> <value>",
        "ask the device's infodriver to set a slot (IDRV_SLOT_REQUEST)",
        [](auto& host, auto& arguments, auto& out) {
          return sendText(host, arguments, out, IDRV_SLOT_REQUEST, true);
        }}},
      {"message",
       {"message <wm|vek> <device> <line>",
        "deliver a client-message line (IDRV_CLIENT_MESSAGE_IN), e.g.\n"
        "        NS <device> <its workstation> '<text>' <client workstation> <handle> <reference>",
        [](auto& host, auto& arguments, auto& out) {
          return sendText(host, arguments, out, IDRV_CLIENT_MESSAGE_IN, false);
        }}},
      {"health",
       {"health <device>",
        "ask whether the driver is ok, then whether it failed (IDRV_QUERY_DRIVER_OK, "
        "IDRV_QUERY_DRIVER_FAIL)",
        [](auto& host, auto& arguments, auto& out) {
          return sendPlain(host, arguments, out, {IDRV_QUERY_DRIVER_OK, IDRV_QUERY_DRIVER_FAIL});
        }}},
      {"request",
       {"request tx|rx <device>",
        "ask the infodriver to become tx (IDRV_REQUEST_TX, refused by a failed driver)\n"
        "        or rx (IDRV_SET_RX)",
        [](auto& host, auto& arguments, auto& out) {
          std::string state;
          arguments.words >> state;
          if (state != "tx" && state != "rx") return Outcome::rejected;
          return sendPlain(host, arguments, out, {state == "tx" ? IDRV_REQUEST_TX : IDRV_SET_RX});
        }}},
      {"disconnect",
       {"disconnect <device>", "announce that the host ends the link (IDRV_HOST_DISCONNECT)",
        [](auto& host, auto& arguments, auto& out) {
          return sendPlain(host, arguments, out, {IDRV_HOST_DISCONNECT});
        }}},
      {"slots",
       {"slots <device> <first> <last>", "show the slot values the host holds in that range",
        [](auto& host, auto& arguments, auto& out) { return showSlots(host, arguments, out); }}},
  };
  return table;
}

}  // namespace

Outcome runCommand(host::HostEmulator& host, const std::string& line, std::ostream& out) {
  Arguments arguments{std::istringstream(line)};
  std::string name;
  if (!(arguments.words >> name) || name[0] == '#') return Outcome::done;
  for (const auto& [commandName, command] : commands()) {
    if (commandName == name) return command.run(host, arguments, out);
  }
  // The host's own commands: its answers and quit.
  switch (host::applyCommand(host, line)) {
    case host::CommandResult::applied:
      return Outcome::done;
    case host::CommandResult::quit:
      return Outcome::quit;
    case host::CommandResult::rejected:
      break;
  }
  return Outcome::rejected;
}

std::string commandHelp() {
  std::ostringstream help;
  for (const auto& [name, command] : commands()) {
    help << "  " << command.usage << "\n        " << command.what << "\n";
  }
  help << "  set <answer> <number>\n"
          "        what the host answers from now on: maxDevices, maxIndexes, maxSources,\n"
          "        maxDatabases (0: none given), redundancy (1 rx, 2 or 3 tx, other unknown),\n"
          "        redundancyMaster, slotReadLength, announceWindowOnRegister, closeWhenAsked\n"
          "        (0 or 1)\n"
          "  # <anything>\n"
          "        a comment\n"
          "  quit\n"
          "        stop\n";
  return help.str();
}

}  // namespace console
