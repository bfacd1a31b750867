// The live web view of the host: one page and a small JSON API, served by the console itself on
// a port of the loopback interface unless told otherwise.
//   GET  /                 the page (HTML, CSS and script, nothing from elsewhere)
//   GET  /api/devices      each device served: registration, redundancy, health, slots held
//   GET  /api/slots?device=N&after=I&limit=L   a page of a device's slots in index order
//   GET  /api/rate         messages per second for the last minute
//   GET  /api/events?after=S   the kept events after sequence S
//   GET  /api/stream       the same events as they happen (server-sent events)
//   POST /api/command      {"line": "..."}: a console command, run as if typed
// Errors answer with a status and {"error": "..."}.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "command_runner.h"
#include "live_state.h"

namespace console {

struct WebViewOptions {
  int port = 0;  // 0: any free port
  std::string address = "127.0.0.1";
  std::size_t maxStreams = 8;
  std::size_t maxBodyBytes = 64 * 1024;
};

class WebView {
 public:
  virtual ~WebView() = default;
  // The port it listens on.
  virtual int port() const = 0;
};

// Starts serving on threads of its own; stops when the result is destroyed. Nothing, after a
// line on `diagnostics` saying why, when the port cannot be had or this build has no web view.
std::unique_ptr<WebView> startWebView(const WebViewOptions& options, LiveState& state,
                                      CommandRunner runner, std::ostream& diagnostics);

}  // namespace console
