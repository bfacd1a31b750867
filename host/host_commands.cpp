#include "host_commands.h"

#include <climits>
#include <map>

#include "command_words.h"
#include "driver_answers.h"
#include "host_messages.h"
#include "send_commands.h"

namespace host {
namespace {

using AnswerField = platform::MessageResult Answers::*;
using SwitchField = bool Answers::*;

const std::map<std::string, AnswerField> answerFields = {
    {"maxDevices", &Answers::maxDevices},         {"maxIndexes", &Answers::maxIndexes},
    {"maxSources", &Answers::maxSources},         {"maxDatabases", &Answers::maxDatabases},
    {"redundancy", &Answers::redundancy},         {"redundancyMaster", &Answers::redundancyMaster},
    {"slotReadLength", &Answers::slotReadLength},
};
const std::map<std::string, SwitchField> switchFields = {
    {"announceWindowOnRegister", &Answers::announceWindowOnRegister},
    {"closeWhenAsked", &Answers::closeWhenAsked},
};

std::string answerNames() {
  std::string names;
  for (const auto& [name, field] : answerFields) names += (names.empty() ? "" : ", ") + name;
  for (const auto& [name, field] : switchFields) names += ", " + name;
  return names;
}

// The host answers in a 32-bit result on the system it stands in for, so a wider number would
// be cut differently on each target.
void setAnswer(HostEmulator& host, CommandWords& words) {
  const auto name = words.word("answer");
  auto answers = host.answers();
  if (const auto found = answerFields.find(name); found != answerFields.end()) {
    answers.*(found->second) =
        static_cast<platform::MessageResult>(words.number("number", INT_MIN, INT_MAX));
  } else if (const auto flag = switchFields.find(name); flag != switchFields.end()) {
    answers.*(flag->second) = words.number(name, 0, 1) != 0;
  } else {
    throw Rejection{"no answer named \"" + name + "\" (answers: " + answerNames() + ")"};
  }
  words.end();
  host.setAnswers(answers);
}

// The redundancy requests a host makes of a registered client, to become tx or rx, with what
// the driver answered.
void requestState(HostEmulator& host, CommandWords& words, std::ostream& out) {
  const auto state = words.choice("state", {"tx", "rx"});
  const auto client = registeredClient(host, words.device());
  words.end();
  const auto id = state == "tx" ? hostlink::IDRV_REQUEST_TX : hostlink::IDRV_SET_RX;
  describeAnswer(out, id, host.sendToClient(client, id, 0, 0));
}

CommandOutcome runCommand(HostEmulator& host, const std::string& line, std::ostream& out) {
  CommandWords words(line);
  const auto verb = words.word("command");
  if (verb == "set") {
    setAnswer(host, words);
  } else if (verb == "request") {
    requestState(host, words, out);
  } else if (verb == "help" || verb == "quit") {
    words.end();
    return verb == "help" ? CommandResult::help : CommandResult::quit;
  } else {
    throw Rejection{"unknown command \"" + verb + "\" (try \"help\")"};
  }
  return CommandResult::applied;
}

}  // namespace

CommandOutcome applyCommand(HostEmulator& host, const std::string& line, std::ostream& out) {
  try {
    if (const auto sent = applySendCommand(host, line, out)) return *sent;
    return runCommand(host, line, out);
  } catch (const Rejection& rejection) {
    return {CommandResult::rejected, rejection.reason};
  }
}

std::string rejectionLine(const std::string& line, const std::string& reason) {
  return "rejected " + line + ": " + reason;
}

std::string commandList() {
  return "commands:\n"
         "  set <answer> <number>     what the host answers from now on: maxDevices, maxIndexes,\n"
         "                            maxSources, maxDatabases, redundancy, redundancyMaster,\n"
         "                            slotReadLength (32 bits signed); announceWindowOnRegister,\n"
         "                            closeWhenAsked (0 or 1)\n"
         "  request <tx|rx> <device>  ask the device's infodriver to become tx or rx; prints its\n"
         "                            answer\n"
         "  send <copydata|value|interface|direct|post> <window> <message> <wParam> "
         "[text|value|lParam]\n"
         "                            send any message to any window on a route of the host's\n"
         "  record <window> <message> <wParam> <size> [text]\n"
         "                            send a copy-data record that claims <size> bytes\n"
         "  help                      this list\n"
         "  quit                      stop serving\n"
         "<window> and numbers are decimal (010 is ten) or 0x-hexadecimal; <message> is a\n"
         "protocol name or a number. A line the host cannot take is answered\n"
         "\"rejected <line>: <reason>\".";
}

platform::WindowHandle registeredClient(const HostEmulator& host, int device) {
  if (!host.serves(device)) {
    std::string served;
    for (const int each : host.devices()) {
      served += (served.empty() ? "" : ", ") + std::to_string(each);
    }
    throw Rejection{"device " + std::to_string(device) + " is not served here (serving " + served +
                    ")"};
  }
  const auto registration = host.registration(device);
  if (!registration) {
    throw Rejection{"no infodriver registered for device " + std::to_string(device)};
  }
  return registration->clientWindow;
}

}  // namespace host
