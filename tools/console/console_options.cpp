#include "console_options.h"

#include <CLI/CLI.hpp>

namespace console {

void declareOptions(CLI::App& app, Options& options) {
  app.add_option("device", options.devices, "the device numbers this host serves")
      ->check(CLI::Range(1, 2147483647));
  app.add_option("--script", options.script,
                 "read the commands from FILE instead of the terminal; the program exits 0 only "
                 "when every line was carried out and every step held")
      ->check(CLI::ExistingFile)
      ->type_name("FILE");
  app.add_option("--workstation", options.workstation,
                 "address client-message lines to workstation N instead of this machine's own")
      ->check(CLI::Range(1, 65535))
      ->type_name("N");
  app.add_option("--timeout", options.stepTimeout,
                 "seconds a wait or a send to a driver may take before it fails")
      ->check(CLI::Range(0.001, 3600.0))
      ->capture_default_str();

  app.add_flag("--demo-driver", options.demoDriver,
               "run the demo's infodriver in this process for each device: it accepts every slot "
               "request, answers every client message and follows the cooperation commands");

  auto* conform = app.add_subcommand(
      "conform", "act as the host of one device, wait for a driver to register, judge it");
  conform->callback([&options] { options.conform = true; });
  // --workstation and --timeout may stand after the command too.
  conform->fallthrough();
  conform->add_option("--device", options.conformDevice, "the device number the driver connects to")
      ->required()
      ->check(CLI::Range(1, 65535));
  conform->add_option("--wait", options.driverTimeout, "seconds to wait for the driver to register")
      ->check(CLI::Range(0.001, 86400.0))
      ->capture_default_str();
  conform->add_option("--junit", options.junit, "also write the results as JUnit XML to FILE")
      ->type_name("FILE");
}

}  // namespace console
