#include "console_commands.h"

#include <climits>
#include <functional>
#include <sstream>
#include <vector>

#include "command_words.h"
#include "driver_answers.h"
#include "host_commands.h"
#include "host_messages.h"
#include "send_commands.h"

namespace console {
namespace {

using namespace hostlink;

using host::Rejection;
using Arguments = host::CommandWords;

struct Context {
  host::HostEmulator& host;
  const CommandSettings& settings;
  std::ostream& out;
  Result result;
};

struct Command {
  const char* name;
  const char* usage;
  const char* what;
  const char* example;
  std::function<void(Context&, Arguments&)> run;
};

platform::WindowHandle clientOf(Context& context, Arguments& arguments) {
  return host::registeredClient(context.host, arguments.device());
}

// A slot index as the driver's operations take it; the copy-data route carries its low 16 bits.
int slotIndex(Arguments& arguments, const char* what) {
  return static_cast<int>(arguments.number(what, INT_MIN, INT_MAX));
}

void report(Context& context, platform::MessageId id, long long answer) {
  host::describeAnswer(context.out, id, answer);
  context.result.answer = answer;
  context.result.answers.push_back(answer);
}

// wm: wrapped in copy-data, whose reply carries the answer in its data word; vek: through the
// interface library, whose answer carries the delivery's mark.
void sendText(Context& context, const std::string& route, platform::WindowHandle client,
              platform::MessageId id, int index, const std::string& text) {
  if (route == "vek") {
    const auto delivered = context.host.deliverThroughInterface(client, id, index, text);
    // Said only when it went wrong: the answer inside is what a user asked for.
    if (!delivered.result) host::describeDelivery(context.out, delivered);
    context.result.delivery = delivered;
    report(context, id, delivered.result.value_or(delivered.answer));
    return;
  }
  const auto reply =
      context.host.sendByCopyData(client, id, static_cast<platform::WParam>(index), text);
  host::describeReply(context.out, id, reply);
  if (!reply) {
    context.result.answer.reset();
    return;
  }
  report(context, id, reply->result);
}

void slotRequest(Context& context, Arguments& arguments) {
  const auto route = arguments.choice("route", {"wm", "vek"});
  const auto client = clientOf(context, arguments);
  const auto index = slotIndex(arguments, "slot index");
  sendText(context, route, client, IDRV_SLOT_REQUEST, index, arguments.rest());
}

void clientLine(Context& context, Arguments& arguments) {
  const auto route = arguments.choice("route", {"wm", "vek"});
  const auto client = clientOf(context, arguments);
  const auto line = arguments.rest();
  if (line.empty()) throw Rejection{"missing line"};
  sendText(context, route, client, IDRV_CLIENT_MESSAGE_IN, 0, line);
}

// A client's message as a line the driver accepts: its device, this console's workstation
// number, the text, and the console as the client on the same workstation.
void tell(Context& context, Arguments& arguments) {
  const auto route = arguments.choice("route", {"wm", "vek"});
  const auto device = arguments.device();
  const auto client = host::registeredClient(context.host, device);
  const auto text = arguments.rest();
  const auto workstation = std::to_string(context.settings.workstation);
  const auto line = "NS " + std::to_string(device) + " " + workstation + " '" + text + "' " +
                    workstation + " console c";
  context.out << "line \"" << line << "\"\n";
  sendText(context, route, client, IDRV_CLIENT_MESSAGE_IN, 0, line);
}

// Messages without a text, straight to the infodriver's window.
void sendPlain(Context& context, Arguments& arguments,
               std::initializer_list<platform::MessageId> ids) {
  const auto client = clientOf(context, arguments);
  arguments.end();
  for (const auto id : ids) report(context, id, context.host.sendToClient(client, id, 0, 0));
}

void request(Context& context, Arguments& arguments) {
  const auto state = arguments.choice("state", {"tx", "rx"});
  sendPlain(context, arguments, {state == "tx" ? IDRV_REQUEST_TX : IDRV_SET_RX});
}

void showSlots(Context& context, Arguments& arguments) {
  const auto device = arguments.device();
  const auto first = slotIndex(arguments, "first index");
  const auto last = slotIndex(arguments, "last index");
  arguments.end();
  if (first > last) throw Rejection{"the first index comes after the last"};
  // Each index is looked up on the host's thread, which serves no driver meanwhile.
  constexpr long long mostListed = 65536;
  if (static_cast<long long>(last) - first >= mostListed) {
    throw Rejection{"the range holds more than " + std::to_string(mostListed) + " indexes"};
  }
  for (int index = first;; ++index) {
    if (const auto value = context.host.slots().value(device, index)) {
      context.out << "slot " << device << "/" << index << " \"" << *value << "\"\n";
    }
    // Stops before an index past the last could overflow.
    if (index == last) break;
  }
  context.out << context.host.slots().count(device) << " slots held for device " << device << "\n";
}

// The host's own command lines, which print what they have to say themselves and say why when
// they are refused. The console lists its own commands for help.
void hostCommand(Context& context, const std::string& line) {
  const auto outcome = host::applyCommand(context.host, line, context.out);
  switch (outcome.result) {
    case host::CommandResult::applied:
    case host::CommandResult::help:
      return;
    case host::CommandResult::quit:
      context.result.outcome = Outcome::quit;
      return;
    case host::CommandResult::rejected:
      throw Rejection{outcome.reason};
  }
}

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"slot", "slot <wm|vek> <device> <index> <value>",
       "ask the device's infodriver to set a slot (IDRV_SLOT_REQUEST); its answer 1 means only\n"
       "that the driver queued the request: an IDRV_SET_SLOT from it afterwards is its acceptance",
       "slot wm 12 4 on air", slotRequest},
      {"message", "message <wm|vek> <device> <line>",
       "deliver a client-message line as it is (IDRV_CLIENT_MESSAGE_IN):\n"
       "NS <device> <driver's workstation> '<text>' <client's workstation> <handle> <reference>",
       "message vek 12 NS 12 7 'hello' 3 h1 r1", clientLine},
      {"tell", "tell <wm|vek> <device> <text>",
       "deliver a client message with this console's workstation number, from the console",
       "tell vek 12 state", tell},
      {"health", "health <device>",
       "ask whether the driver is ok, then whether it failed (IDRV_QUERY_DRIVER_OK, "
       "IDRV_QUERY_DRIVER_FAIL)",
       "health 12",
       [](Context& context, Arguments& arguments) {
         sendPlain(context, arguments, {IDRV_QUERY_DRIVER_OK, IDRV_QUERY_DRIVER_FAIL});
       }},
      {"request", "request <tx|rx> <device>",
       "ask the driver to become tx (IDRV_REQUEST_TX, which a driver that is not ok refuses)\n"
       "or rx (IDRV_SET_RX, always obeyed)",
       "request tx 12", request},
      {"disconnect", "disconnect <device>",
       "announce that the host ends the link (IDRV_HOST_DISCONNECT)", "disconnect 12",
       [](Context& context, Arguments& arguments) {
         sendPlain(context, arguments, {IDRV_HOST_DISCONNECT});
       }},
      {"slots", "slots <device> <first> <last>",
       "show the slot values the host holds in that range", "slots 12 1 10", showSlots},
      {"set", "set <answer> <number>",
       "what the host answers from now on: maxDevices, maxIndexes, maxSources, maxDatabases\n"
       "(0: none given), redundancy (1 rx, 2 or 3 tx, other unknown), redundancyMaster,\n"
       "slotReadLength, announceWindowOnRegister, closeWhenAsked (0 or 1)",
       "set maxIndexes 4096", nullptr},
      {"send",
       "send <copydata|value|interface|direct|post> <window> <message> <wParam> [text|lParam]",
       "send any message to any window on any route, as a faulty host might; <message> is a\n"
       "protocol name or a number; prints what came back (post instead of direct posts it)",
       "send copydata 0x1a IDRV_SLOT_REQUEST 5 on air", nullptr},
      {"record", "record <window> <message> <wParam> <size> [text]",
       "send a copy-data record that claims <size> bytes", "record 0x1a IDRV_SLOT_REQUEST 5 3 abc",
       nullptr},
      {"help", "help", "list the commands", "help", nullptr},
      {"quit", "quit", "stop", "quit", nullptr},
  };
  return table;
}

const Command* commandNamed(const std::string& name) {
  for (const auto& command : commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace

Result runCommand(host::HostEmulator& host, const std::string& line, std::ostream& out,
                  const CommandSettings& settings) {
  Context context{host, settings, out, {}};
  try {
    Arguments arguments(line);
    std::string name;
    std::istringstream(line) >> name;
    if (name.empty() || name[0] == '#') return {};
    arguments.word("command");
    const auto* command = commandNamed(name);
    if (!command) throw Rejection{"unknown command \"" + name + "\" (try \"help\")"};
    if (name == "help") {
      out << commandHelp();
    } else if (command->run) {
      command->run(context, arguments);
    } else {
      hostCommand(context, line);
    }
  } catch (const Rejection& rejection) {
    context.result.outcome = Outcome::rejected;
    context.result.reason = rejection.reason;
  }
  return context.result;
}

std::string commandHelp() {
  std::ostringstream help;
  for (const auto& command : commands()) {
    help << "  " << command.usage << "\n";
    std::istringstream what(command.what);
    for (std::string line; std::getline(what, line);) help << "        " << line << "\n";
    help << "        e.g. " << command.example << "\n";
  }
  help << "  # <anything>\n        a comment\n";
  return help.str();
}

}  // namespace console
