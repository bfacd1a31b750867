#include "host_commands.h"

#include <map>
#include <sstream>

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

CommandResult setAnswer(HostEmulator& host, const std::string& name, long long value) {
  auto answers = host.answers();
  if (const auto found = answerFields.find(name); found != answerFields.end()) {
    answers.*(found->second) = static_cast<platform::MessageResult>(value);
  } else if (const auto flag = switchFields.find(name); flag != switchFields.end()) {
    answers.*(flag->second) = value != 0;
  } else {
    return CommandResult::rejected;
  }
  host.setAnswers(answers);
  return CommandResult::applied;
}

// The redundancy requests a host makes of a registered client: to become tx, or rx.
CommandResult requestState(HostEmulator& host, const std::string& state, long long device) {
  const auto registration = host.registration(static_cast<int>(device));
  if (!registration || (state != "tx" && state != "rx")) return CommandResult::rejected;
  host.sendToClient(registration->clientWindow,
                    state == "tx" ? hostlink::IDRV_REQUEST_TX : hostlink::IDRV_SET_RX, 0, 0);
  return CommandResult::applied;
}

}  // namespace

CommandResult applyCommand(HostEmulator& host, const std::string& line, std::ostream& out) {
  if (const auto sent = applySendCommand(host, line, out)) return *sent;
  std::istringstream words(line);
  std::string verb, name, rest;
  long long value = 0;
  words >> verb;
  if (verb == "quit" && !(words >> rest)) return CommandResult::quit;
  if ((verb != "set" && verb != "request") || !(words >> name >> value) || (words >> rest)) {
    return CommandResult::rejected;
  }
  return verb == "set" ? setAnswer(host, name, value) : requestState(host, name, value);
}

}  // namespace host
