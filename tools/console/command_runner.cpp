#include "command_runner.h"

#include <memory>
#include <mutex>
#include <sstream>

namespace console {

CommandRunner makeCommandRunner(Session& session, std::vector<CommandObserver*> observers) {
  auto order = std::make_shared<std::mutex>();
  return [&session, observers = std::move(observers), order](const std::string& line) {
    std::lock_guard lock(*order);
    for (auto* observer : observers) observer->commandStarted(line);
    std::ostringstream out;
    CommandReply reply;
    reply.outcome = session.run(line, out).outcome;
    std::istringstream said(out.str());
    for (std::string text; std::getline(said, text);) reply.lines.push_back(text);
    for (auto* observer : observers) observer->commandFinished(line, reply);
    return reply;
  };
}

}  // namespace console
