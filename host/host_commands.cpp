#include "host_commands.h"

#include <map>
#include <sstream>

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

}  // namespace

CommandResult applyCommand(HostEmulator& host, const std::string& line) {
  std::istringstream words(line);
  std::string verb, name, rest;
  long long value = 0;
  words >> verb;
  if (verb == "quit" && !(words >> rest)) return CommandResult::quit;
  if (verb != "set" || !(words >> name >> value) || (words >> rest)) {
    return CommandResult::rejected;
  }
  return setAnswer(host, name, value);
}

}  // namespace host
