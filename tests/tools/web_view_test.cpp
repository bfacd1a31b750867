// The web view's JSON API and its stream, as a browser or a script uses them, and what it does
// with bad input: each error answers with a status and a reason, and the view keeps serving.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "web_view_fixture.h"

namespace console::testing {
namespace {

using nlohmann::json;

// A connection written and read by hand: for streams that a test holds open or never reads.
class RawConnection {
 public:
  explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() {
    if (socket_ >= 0) ::close(socket_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool send(const std::string& text) {
    return connected_ && ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(text.size());
  }
  // Reads until `wanted` has arrived, the peer closes or the time is up; true when it arrived.
  bool readUntil(const std::string& wanted, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received.find(wanted) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{socket_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        return false;
      }
      char buffer[65536];
      const auto got = ::recv(socket_, buffer, sizeof buffer, 0);
      if (got <= 0) return received.find(wanted) != std::string::npos;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  std::string received;

 private:
  int socket_;
  bool connected_ = false;
};

std::string streamRequest(const std::string& query = "") {
  return "GET /api/stream" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

class WebViewTest : public WebViewFixture {
 protected:
  httplib::Client client() {
    httplib::Client client("127.0.0.1", view->port());
    client.set_read_timeout(std::chrono::seconds(10));
    return client;
  }
  json getJson(const std::string& path) {
    auto answer = client().Get(path.c_str());
    EXPECT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path << " " << answer->body;
    return json::parse(answer->body);
  }
  httplib::Result command(const std::string& body) {
    return client().Post("/api/command", body, "application/json");
  }
  // The slot's value as the view shows it, waiting up to a second for it to arrive.
  std::optional<std::string> slotShown(int device, int index, const std::string& expected) {
    std::optional<std::string> shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    do {
      const auto page = getJson("/api/slots?device=" + std::to_string(device) +
                                "&after=" + std::to_string(index - 1) + "&limit=1");
      shown.reset();
      if (!page["slots"].empty() && page["slots"][0]["index"] == index) {
        shown = page["slots"][0]["value"].get<std::string>();
      }
    } while (shown != expected && std::chrono::steady_clock::now() < deadline);
    return shown;
  }
};

TEST_F(WebViewTest, ServesThePageAndEachDevicesState) {
  auto page = client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("<title>zelt-console</title>"), std::string::npos);
  EXPECT_EQ(page->body.find("http"), std::string::npos) << "the page loads nothing from elsewhere";

  const auto devices = getJson("/api/devices")["devices"];
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]["device"], 12);
  EXPECT_EQ(devices[0]["registered"], true);
  EXPECT_EQ(devices[0]["redundancy"], "rx");
  EXPECT_EQ(devices[0]["health"], "unknown");
  EXPECT_EQ(devices[1]["device"], 13);
  EXPECT_EQ(devices[1]["registered"], false);
  EXPECT_EQ(getJson("/api/rate")["perSecond"].size(),
            static_cast<std::size_t>(LiveState::rateSeconds));
}

TEST_F(WebViewTest, CommandsRunThroughTheInterpreter) {
  const std::string queued =
      "IDRV_SLOT_REQUEST answered 1: queued for the driver, which takes it up when its thread "
      "dispatches";
  for (const auto& [line, lines, index, value] :
       {std::tuple{"slot wm 12 5 on air",
                   json{"IDRV_COPYDATA_REPLY data word 1, text \"on air\"", queued}, 5, "on air"},
        std::tuple{"slot vek 12 6 by interface", json{queued}, 6, "by interface"}}) {
    const auto reply = command(json{{"line", line}}.dump());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(json::parse(reply->body), (json{{"outcome", "done"}, {"lines", lines}}));
    EXPECT_EQ(slotShown(12, index, value), value) << line;
  }
  const auto health = command(R"({"line": "health 12"})");
  ASSERT_TRUE(health);
  EXPECT_EQ(json::parse(health->body)["lines"],
            (json{"IDRV_QUERY_DRIVER_OK answered 1: ok",
                  "IDRV_QUERY_DRIVER_FAIL answered 0: not failed"}));
  EXPECT_EQ(getJson("/api/devices")["devices"][0]["health"], "ok");
}

TEST_F(WebViewTest, BadInputGetsAClearErrorAndTheViewKeepsServing) {
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    const char* error;
  };
  const std::string huge(1 << 20, 'x');
  const std::vector<Case> cases = {
      {"GET", "/api/slots?device=99", "", 404, "device 99 is not served"},
      {"GET", "/api/slots", "", 400, "give device=N"},
      {"GET", "/api/slots?device=x", "", 400, "give device=N"},
      {"GET", "/api/slots?device=12&limit=100000", "", 400, "limit=1..1000"},
      {"GET", "/api/slots?device=12&after=-4", "", 400, "give device=N"},
      {"GET", "/api/events?after=nine", "", 400, "give after="},
      {"GET", "/api/stream?after=-1", "", 400, "give after="},
      {"GET", "/nothing/here", "", 404, "no such resource"},
      {"POST", "/api/command", "{\"line\": ", 400, "the body is no JSON"},
      {"POST", "/api/command", "[\"slot\"]", 400, "give {\"line\""},
      {"POST", "/api/command", "{\"line\": 5}", 400, "give {\"line\""},
      {"POST", "/api/command", "{\"line\": \"health 12\\nquit\"}", 400, "one command line"},
      {"POST", "/api/command", "{\"line\": \"quit\"}", 403, "own terminal"},
      {"POST", "/api/command", "{\"line\": \"" + huge + "\"}", 413, "too large"},
  };
  for (const auto& test : cases) {
    auto answer = std::string(test.method) == "GET"
                      ? client().Get(test.path.c_str())
                      : client().Post(test.path.c_str(), test.body, "application/json");
    ASSERT_TRUE(answer) << test.path << " " << test.body.substr(0, 40);
    EXPECT_EQ(answer->status, test.status) << test.path << " " << test.body.substr(0, 40);
    const auto body = json::parse(answer->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << answer->body;
    EXPECT_NE(body.value("error", "").find(test.error), std::string::npos) << answer->body;
  }
  // A command the interpreter rejects says so, with its reason.
  const auto rejected = command(R"({"line": "health 99"})");
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->status, 422);
  EXPECT_EQ(
      json::parse(rejected->body),
      (json{{"outcome", "rejected"},
            {"lines", {"rejected health 99: device 99 is not served here (serving 12, 13)"}}}));
  // A step that does not hold is no fault of the request: it answers with its verdict.
  const auto failed = command(R"({"line": "expect slot 12 1 never set"})");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 200);
  EXPECT_EQ(json::parse(failed->body)["outcome"], "failed") << failed->body;
  EXPECT_EQ(getJson("/api/devices")["devices"].size(), 2u);
}

TEST_F(WebViewTest, StreamsWhatTheDriverPublishes) {
  RawConnection stream(view->port());
  ASSERT_TRUE(stream.send(streamRequest()));
  ASSERT_TRUE(stream.readUntil("\r\n\r\n", std::chrono::seconds(5)));
  EXPECT_NE(stream.received.find("Content-Type: text/event-stream"), std::string::npos);
  driver->onDriverThread([](demo::DemoInfodriver& demo) { demo.driver().setSlot(3, u"streamed"); });
  EXPECT_TRUE(stream.readUntil(R"("index":3,"kind":"slot","seq")", std::chrono::seconds(5)))
      << stream.received;
  EXPECT_NE(stream.received.find(R"("value":"streamed")"), std::string::npos);
  EXPECT_NE(stream.received.find(R"("message":"IDRV_SET_SLOT")"), std::string::npos);
}

// A browser that reconnects names the last event it saw; the stream goes on after it.
TEST_F(WebViewTest, AStreamResumesAfterTheLastEventSeen) {
  const auto seen = live.lastSequence();
  command(R"({"line": "slot wm 12 9 while away"})");
  for (const auto& [header, resumes] :
       {std::pair{"Last-Event-ID: " + std::to_string(seen) + "\r\n", true},
        std::pair{std::string("Last-Event-ID: soon\r\n"), false}}) {
    RawConnection stream(view->port());
    ASSERT_TRUE(stream.send("GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1\r\n" + header +
                            "Connection: close\r\n\r\n"));
    if (resumes) {
      EXPECT_TRUE(
          stream.readUntil("\nid: " + std::to_string(seen + 1) + "\n", std::chrono::seconds(5)))
          << stream.received;
      EXPECT_TRUE(stream.readUntil(R"("value":"while away")", std::chrono::seconds(5)));
    } else {
      EXPECT_TRUE(stream.readUntil("give after=", std::chrono::seconds(5))) << stream.received;
      EXPECT_EQ(stream.received.rfind("HTTP/1.1 400", 0), 0u);
    }
  }
}

// A browser that saw the events of an earlier run of the console names one that this run has not
// made yet; its stream goes on from now, rather than staying silent until this run catches up.
TEST_F(WebViewTest, AStreamAfterAnEventNotYetMadeStartsFromNow) {
  const auto future = std::to_string(live.lastSequence() + 1000000);
  const std::vector<std::pair<std::string, std::string>> requests = {
      {"Last-Event-ID", "GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nLast-Event-ID: " + future +
                            "\r\nConnection: close\r\n\r\n"},
      {"after", streamRequest("?after=" + future)},
  };
  for (const auto& [how, request] : requests) {
    RawConnection stream(view->port());
    ASSERT_TRUE(stream.send(request));
    ASSERT_TRUE(stream.readUntil("\r\n\r\n", std::chrono::seconds(5))) << how;
    command(R"({"line": "slot wm 12 6 fresh"})");
    EXPECT_TRUE(stream.readUntil(R"("value":"fresh")", std::chrono::seconds(5)))
        << how << ": " << stream.received;
  }
}

// Streams hold a worker each: beyond the bound they are refused at once, the rest of the API
// goes on answering, and a stream closed by its browser makes room for another.
TEST_F(WebViewTest, AThousandStreamsAreBoundedAndTheViewKeepsServing) {
  std::vector<std::unique_ptr<RawConnection>> streams;
  for (int i = 0; i < 1000; ++i) {
    streams.push_back(std::make_unique<RawConnection>(view->port()));
    ASSERT_TRUE(streams.back()->send(streamRequest())) << i;
  }
  std::size_t open = 0, refused = 0;
  for (auto& stream : streams) {
    ASSERT_TRUE(stream->readUntil("\r\n", std::chrono::seconds(30)));
    open += stream->received.rfind("HTTP/1.1 200", 0) == 0;
    refused += stream->received.rfind("HTTP/1.1 503", 0) == 0;
  }
  EXPECT_EQ(open, WebViewOptions{}.maxStreams);
  EXPECT_EQ(refused, 1000 - open);
  EXPECT_EQ(getJson("/api/devices")["devices"].size(), 2u);

  streams.clear();
  bool reopened = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!reopened && std::chrono::steady_clock::now() < deadline) {
    RawConnection again(view->port());
    again.send(streamRequest());
    reopened = again.readUntil("\r\n", std::chrono::seconds(5)) &&
               again.received.rfind("HTTP/1.1 200", 0) == 0;
  }
  EXPECT_TRUE(reopened);
}

// Connections that send no request hold a worker each until it gives up on them; a request made
// after a thousand of them is answered all the same, and so is one after they have gone.
TEST_F(WebViewTest, AThousandSilentConnectionsLeaveTheViewServing) {
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (int i = 0; i < 1000; ++i) silent.push_back(std::make_unique<RawConnection>(view->port()));
  EXPECT_EQ(getJson("/api/devices")["devices"].size(), 2u);
  silent.clear();
  EXPECT_EQ(getJson("/api/rate")["perSecond"].size(), std::size_t{LiveState::rateSeconds});
}

// A browser that stops reading never blocks the host: the host's thread only fills the feed,
// and the stream, once read again, says how much it missed.
TEST_F(WebViewTest, AStreamThatFallsBehindIsToldWhatItMissed) {
  RawConnection stream(view->port());
  ASSERT_TRUE(stream.send(streamRequest()));
  ASSERT_TRUE(stream.readUntil("\r\n\r\n", std::chrono::seconds(5)));
  constexpr int flood = 50000;
  hostThread.run([&](host::HostEmulator& host) {
    for (int i = 0; i < flood; ++i) {
      host.trace().add(host::Direction::received, 0x400, static_cast<platform::WParam>(i), 0,
                       "a message the page has no time for");
    }
  });
  EXPECT_TRUE(stream.readUntil("event: missed", std::chrono::seconds(5)));
  EXPECT_TRUE(stream.readUntil("\"wParam\":" + std::to_string(flood - 1), std::chrono::seconds(5)))
      << "it catches up with the latest";
  const auto reply = command(R"({"line": "slot wm 12 8 still served"})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(slotShown(12, 8, "still served"), "still served");
}

}  // namespace
}  // namespace console::testing
