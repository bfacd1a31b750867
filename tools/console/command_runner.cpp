#include "command_runner.h"

#include <memory>
#include <mutex>
#include <sstream>

namespace console {

CommandRunner makeCommandRunner(host::HostThread& hostThread, std::function<void()> waitForDispatch,
                                std::vector<CommandObserver*> observers) {
  auto order = std::make_shared<std::mutex>();
  return [&hostThread, waitForDispatch = std::move(waitForDispatch),
          observers = std::move(observers), order](const std::string& line) {
    std::lock_guard lock(*order);
    for (auto* observer : observers) observer->commandStarted(line);
    std::ostringstream out;
    CommandReply reply;
    hostThread.run([&](host::HostEmulator& host) { reply.outcome = runCommand(host, line, out); });
    waitForDispatch();
    std::istringstream said(out.str());
    for (std::string text; std::getline(said, text);) reply.lines.push_back(text);
    for (auto* observer : observers) observer->commandFinished(line, reply);
    return reply;
  };
}

}  // namespace console
