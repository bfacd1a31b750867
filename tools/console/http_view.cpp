#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "event_json.h"
#include "newest_first_pool.h"
#include "web_view.h"

namespace console {

extern const char* const webPage;

namespace {

using nlohmann::json;

constexpr std::size_t maxSlotPage = 1000;
constexpr std::size_t maxEventPage = 1000;
constexpr std::size_t maxStreamRound = 200;
constexpr long long maxSequence = 0x7FFFFFFFFFFFLL;
constexpr int connectionBacklog = 1024;
// How often a stream looks for new events. Streams poll rather than being woken, so that the
// host's thread never pays for waking them; and seldom, since each round takes a core from the
// host and its drivers, whose waits, interrupted, learn to sleep rather than spin. A quarter of a
// second still shows a change well within a second.
constexpr auto streamPollInterval = std::chrono::milliseconds(250);
constexpr auto heartbeatInterval = std::chrono::seconds(2);

// Texts of the protocol are bytes of the host's code page; what is not UTF-8 is shown replaced.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void answer(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(dump(body), "application/json");
}

void fail(httplib::Response& response, int status, const std::string& why) {
  answer(response, status, json{{"error", why}});
}

json toJson(const DeviceState& state) {
  json out{{"device", state.device},
           {"registered", state.registration.has_value()},
           {"redundancy", nameOf(state.redundancy)},
           {"health", nameOf(state.health)},
           {"slots", state.slots}};
  if (state.registration) {
    std::ostringstream window;
    window << "0x" << std::hex
           << reinterpret_cast<std::uintptr_t>(state.registration->clientWindow);
    out["window"] = window.str();
    out["route"] = state.registration->style == host::RegistrationStyle::wm ? "wm" : "vek";
  }
  return out;
}

// A query parameter as a whole decimal number within [low, high], or the default when absent.
std::optional<long long> wholeNumber(const std::string& text, long long low, long long high) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != text.size() || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<long long> numberParameter(const httplib::Request& request, const char* name,
                                         long long fallback, long long low, long long high) {
  if (!request.has_param(name)) return fallback;
  return wholeNumber(request.get_param_value(name), low, high);
}

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::done:
      return "done";
    case Outcome::quit:
      return "quit";
    case Outcome::failed:
      return "failed";
    case Outcome::rejected:
      break;
  }
  return "rejected";
}

class HttpView final : public WebView {
 public:
  HttpView(const WebViewOptions& options, LiveState& state, CommandRunner runner)
      : options_(options), state_(state), runner_(std::move(runner)) {
    // Every open stream holds a worker; the others keep answering the rest.
    server_.new_task_queue = [this] { return new NewestFirstPool(options_.maxStreams + 8); };
    server_.set_payload_max_length(options_.maxBodyBytes);
    // One request per connection: the library waits for a connection's next request by looking
    // every 10 ms, a wake-up that would take a core from the host a hundred times a second for
    // each browser. A connection that sends nothing is given up after a second.
    server_.set_keep_alive_max_count(1);
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(std::chrono::seconds(1));
    server_.set_socket_options([this](int socket) {
      const int yes = 1;
      ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening_ = socket;
    });
    routes();
  }
  ~HttpView() override {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  bool start(std::ostream& diagnostics) {
    port_ = options_.port == 0
                ? server_.bind_to_any_port(options_.address)
                : (server_.bind_to_port(options_.address, options_.port) ? options_.port : -1);
    if (port_ <= 0) {
      diagnostics << "web view: cannot listen on " << options_.address << " port " << options_.port
                  << "\n";
      return false;
    }
    // The library listens with a backlog of 5: a burst of connections would wait for the
    // kernel's retransmissions.
    ::listen(listening_, connectionBacklog);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be lost, and the loop would then never end.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  int port() const override { return port_; }

 private:
  void routes() {
    server_.Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(webPage, "text/html; charset=utf-8");
    });
    server_.Get("/api/devices", [this](const httplib::Request&, httplib::Response& response) {
      json devices = json::array();
      for (const auto& device : state_.deviceStates()) devices.push_back(toJson(device));
      answer(response, 200, json{{"devices", devices}, {"seq", state_.lastSequence()}});
    });
    server_.Get("/api/rate", [this](const httplib::Request&, httplib::Response& response) {
      answer(response, 200, json{{"perSecond", state_.messageRate()}});
    });
    server_.Get("/api/slots",
                [this](const auto& request, auto& response) { slots(request, response); });
    server_.Get("/api/events",
                [this](const auto& request, auto& response) { events(request, response); });
    server_.Get("/api/stream",
                [this](const auto& request, auto& response) { stream(request, response); });
    server_.Post("/api/command",
                 [this](const auto& request, auto& response) { command(request, response); });
    server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
      if (response.body.empty()) {
        fail(response, response.status,
             response.status == 413 ? "request body too large" : "no such resource");
      }
    });
    server_.set_exception_handler([](const auto&, auto& response, std::exception_ptr) {
      fail(response, 500, "internal error");
    });
  }

  void slots(const httplib::Request& request, httplib::Response& response) {
    const auto device = request.has_param("device")
                            ? numberParameter(request, "device", 0, 1, 0x7FFFFFFF)
                            : std::nullopt;
    const auto after = numberParameter(request, "after", 0, 0, 0x7FFFFFFF);
    const auto limit = numberParameter(request, "limit", 100, 1, maxSlotPage);
    if (!device || !after || !limit) {
      return fail(
          response, 400,
          "give device=N, and optionally after=I and limit=1.." + std::to_string(maxSlotPage));
    }
    if (!state_.serves(static_cast<int>(*device))) {
      return fail(response, 404, "device " + std::to_string(*device) + " is not served");
    }
    const auto page = state_.slots(static_cast<int>(*device), static_cast<int>(*after),
                                   static_cast<std::size_t>(*limit));
    json slots = json::array();
    for (const auto& [index, slot] : page.slots) {
      slots.push_back(json{{"index", index},
                           {"value", slot.value},
                           {"changed", slot.changedMs},
                           {"changes", slot.changes}});
    }
    json body{{"device", static_cast<int>(*device)}, {"total", page.total}, {"slots", slots}};
    body["nextAfter"] = page.nextAfter ? json(*page.nextAfter) : json(nullptr);
    answer(response, 200, body);
  }

  void events(const httplib::Request& request, httplib::Response& response) {
    const auto after = numberParameter(request, "after", 0, 0, maxSequence);
    if (!after) return fail(response, 400, "give after=<sequence>");
    const auto page = state_.eventsAfter(static_cast<std::uint64_t>(*after), maxEventPage);
    std::string body = "{\"events\":[";
    for (const auto& event : page.events) {
      if (&event != &page.events.front()) body += ',';
      appendEventJson(body, event);
    }
    body += "],\"missed\":" + std::to_string(page.missed) + "}";
    response.set_content(body, "application/json");
  }

  // A stream starts after the event its browser saw last (Last-Event-ID, which EventSource sends
  // when it reconnects), else after `after`, else from now.
  void stream(const httplib::Request& request, httplib::Response& response) {
    auto start = numberParameter(request, "after", static_cast<long long>(state_.lastSequence()), 0,
                                 maxSequence);
    if (request.has_header("Last-Event-ID")) {
      start = wholeNumber(request.get_header_value("Last-Event-ID"), 0, maxSequence);
    }
    if (!start) return fail(response, 400, "give after=<sequence>");
    // An event not yet made, say one a browser saw from an earlier run of the console, would
    // hold the stream silent until this run had made as many: such a stream starts from now.
    start = std::min<long long>(*start, static_cast<long long>(state_.lastSequence()));
    if (++streams_ > options_.maxStreams) {
      --streams_;
      response.set_header("Connection", "close");
      return fail(response, 503,
                  "too many open streams (at most " + std::to_string(options_.maxStreams) + ")");
    }
    response.set_header("Cache-Control", "no-cache");
    auto position = std::make_shared<std::uint64_t>(static_cast<std::uint64_t>(*start));
    auto quietSince = std::make_shared<std::chrono::steady_clock::time_point>();
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, position, quietSince](std::size_t, httplib::DataSink& sink) {
          return sendEvents(sink, *position, *quietSince);
        },
        [this](bool) { --streams_; });
  }

  // One round of a stream: the events since its last, or a heartbeat now and then so that a
  // closed browser is noticed; false ends the stream. A round sends at most the latest
  // `maxStreamRound` events and counts the rest as missed: no page can show more, and the
  // stream's work stays bounded however fast the drivers talk (the rate comes from /api/rate).
  bool sendEvents(httplib::DataSink& sink, std::uint64_t& position,
                  std::chrono::steady_clock::time_point& quietSince) {
    if (stopping_) return false;
    const auto newest = state_.lastSequence();
    const auto skipped =
        newest > position + maxStreamRound ? newest - maxStreamRound - position : 0;
    position += skipped;
    const auto page = state_.eventsAfter(position, maxStreamRound);
    std::string text;
    if (const auto missed = skipped + page.missed) {
      text += "event: missed\ndata: " + std::to_string(missed) + "\n\n";
    }
    for (const auto& event : page.events) {
      text += "id: " + std::to_string(event.sequence) + "\ndata: ";
      appendEventJson(text, event);
      text += "\n\n";
      position = event.sequence;
    }
    const auto now = std::chrono::steady_clock::now();
    if (text.empty() && now - quietSince >= heartbeatInterval) text = ": still here\n\n";
    if (!text.empty()) {
      quietSince = now;
      if (!sink.write(text.data(), text.size())) return false;
    }
    std::this_thread::sleep_for(streamPollInterval);
    return !stopping_;
  }

  void command(const httplib::Request& request, httplib::Response& response) {
    const auto body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return fail(response, 400, "the body is no JSON");
    if (!body.is_object() || !body.contains("line") || !body["line"].is_string()) {
      return fail(response, 400, "give {\"line\": \"<command>\"}");
    }
    const auto line = body["line"].get<std::string>();
    if (line.find_first_of("\r\n") != std::string::npos) {
      return fail(response, 400, "one command line at a time");
    }
    // The console's life belongs to whoever started it, at its terminal.
    std::istringstream words(line);
    std::string name;
    if (words >> name && name == "quit") {
      return fail(response, 403, "quit is typed at the console's own terminal");
    }
    const auto reply = runner_(line);
    answer(response, reply.outcome == Outcome::rejected ? 422 : 200,
           json{{"outcome", outcomeName(reply.outcome)}, {"lines", reply.lines}});
  }

  const WebViewOptions options_;
  LiveState& state_;
  const CommandRunner runner_;
  httplib::Server server_;
  std::atomic<std::size_t> streams_{0};
  std::atomic<bool> stopping_{false};
  int port_ = -1;
  int listening_ = -1;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<WebView> startWebView(const WebViewOptions& options, LiveState& state,
                                      CommandRunner runner, std::ostream& diagnostics) {
  auto view = std::make_unique<HttpView>(options, state, std::move(runner));
  if (!view->start(diagnostics)) return nullptr;
  return view;
}

}  // namespace console
