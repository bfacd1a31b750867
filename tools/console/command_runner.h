// One command line carried out for whoever typed it: the terminal, a script, the web view or a
// replayed recording. Each goes through the same session, which waits until the command's
// effects on the drivers have been dispatched, so what it reads back afterwards is complete.
#pragma once

#include <string>
#include <vector>

#include "console_commands.h"
#include "session.h"

namespace console {

struct CommandReply {
  Outcome outcome = Outcome::done;
  std::vector<std::string> lines;  // what the command wrote, one entry per line
  bool operator==(const CommandReply&) const = default;
};

// Safe from any thread; the runner orders the commands of all its callers one after another.
using CommandRunner = std::function<CommandReply(const std::string& line)>;

// What watches every command run, such as the web view and a session's recording.
class CommandObserver {
 public:
  virtual ~CommandObserver() = default;
  virtual void commandStarted(const std::string& line) = 0;
  virtual void commandFinished(const std::string& line, const CommandReply& reply) = 0;
};

// Runs each line with `session`, telling each observer before and after.
CommandRunner makeCommandRunner(Session& session, std::vector<CommandObserver*> observers);

}  // namespace console
