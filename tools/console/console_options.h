// Everything zelt-console takes on its command line, declared once with its type, range and
// help text: the parser makes the usage, the --version answer and each error's reason from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace console {

struct Options {
  std::vector<int> devices;
  std::string script;
  // Where client-message lines are addressed; this machine's own number when not given.
  std::optional<int> workstation;
  // How long a wait or a send to a driver may take before it counts as failed, in seconds.
  double stepTimeout = 10;
  // The demo's infodriver runs in this process, one per device.
  bool demoDriver = false;

  // zelt-console conform
  bool conform = false;
  int conformDevice = 0;
  double driverTimeout = 60;
  std::string junit;
};

// Adds every option and the conform command to the parser, writing what it finds to `options`.
void declareOptions(CLI::App& app, Options& options);

}  // namespace console
