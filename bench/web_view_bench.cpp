// The host's cost per message with the web view open and streaming, against the console
// without it: a client publishing slots to a host on its own thread whose trace listener does
// what the console's does (each entry described and written out), and beside it, in the second
// case, the view's state fed by the trace and the slot store, served to a client that does what
// the page does in a browser: it loads the state, keeps the stream open and drains it, and asks
// for the message rate every second and the drivers' state every five.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "allocation_counter.h"
#include "client_set_slot_client.h"
#include "host_thread.h"
#include "live_state.h"
#include "summary.h"
#include "web_view.h"

namespace bench {
namespace {

[[maybe_unused]] const bool figures =
    compareTimes("setSlot with the web view open and streaming, against the console without it",
                 "consoleWithWebView/vek:1", "consoleAlone/vek:1", atMost(1.2));

const std::string value = "on air";

// Where the console prints: whole lines under a lock, here into nothing.
class DiscardingPrinter {
 public:
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    out_ << text << '\n';
  }

 private:
  class Discard : public std::streambuf {
   protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  };
  std::mutex mutex_;
  Discard discard_;
  std::ostream out_{&discard_};
};

// A browser's stream: read as fast as it comes, until the end.
class StreamReader {
 public:
  StreamReader(int port, std::uint64_t after) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const std::string request =
        "GET /api/stream?after=" + std::to_string(after) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL);
    thread_ = std::thread([this] {
      char buffer[65536];
      for (ssize_t got; (got = ::recv(socket_, buffer, sizeof buffer, 0)) > 0;) received += got;
    });
  }
  ~StreamReader() {
    ::shutdown(socket_, SHUT_RDWR);
    thread_.join();
    ::close(socket_);
  }
  std::atomic<long long> received{0};

 private:
  int socket_;
  std::thread thread_;
};

// The page in a browser: what it loads when opened, then its stream, and the requests it repeats.
class BrowserPage {
 public:
  explicit BrowserPage(int port) : port_(port) {
    httplib::Client client("127.0.0.1", port_);
    loaded_ =
        client.Get("/api/devices") &&
        client.Get(("/api/slots?device=" + std::to_string(benchDevice) + "&limit=200").c_str());
    const auto kept = client.Get("/api/events?after=0");
    loaded_ = loaded_ && kept && kept->status == 200;
    stream.emplace(port_, 0);
    poller_ = std::thread([this] { poll(); });
  }
  ~BrowserPage() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    closed_.notify_all();
    poller_.join();
  }
  // True once everything it loaded and polled answered.
  bool answered() const { return loaded_ && !pollFailed_; }

  std::optional<StreamReader> stream;

 private:
  void poll() {
    httplib::Client client("127.0.0.1", port_);
    std::unique_lock lock(mutex_);
    for (int second = 1; !closed_.wait_for(lock, std::chrono::seconds(1), [&] { return closing_; });
         ++second) {
      const auto rate = client.Get("/api/rate");
      const bool devices = second % 5 != 0 || client.Get("/api/devices");
      if (!rate || rate->status != 200 || !devices) pollFailed_ = true;
    }
  }

  const int port_;
  bool loaded_ = false;
  std::atomic<bool> pollFailed_{false};
  std::mutex mutex_;
  std::condition_variable closed_;
  bool closing_ = false;
  std::thread poller_;
};

void publishThroughTheConsole(benchmark::State& state, bool withWebView) {
  host::HostThread hostThread({benchDevice});
  quietTrace(hostThread.host());
  DiscardingPrinter print;
  console::LiveState live(hostThread.host(), {benchDevice});
  hostThread.host().trace().setListener([&](const host::TraceEntry& entry) {
    print.line("trace " + host::describe(entry));
    if (withWebView) live.traceAdded(entry);
  });
  if (withWebView) {
    hostThread.host().slots().setChangeListener([&](int device, int index, std::string_view text) {
      live.slotChanged(device, index, text);
    });
  }
  std::ostringstream why;
  const auto view =
      withWebView ? console::startWebView(
                        {}, live, [](const std::string&) { return console::CommandReply{}; }, why)
                  : nullptr;
  if (withWebView && !view) state.SkipWithError(why.str().c_str());
  std::optional<BrowserPage> page;
  if (view) {
    // Timed once the page's stream is open and the view's threads have started.
    page.emplace(view->port());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (page->stream->received == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  {
    BenchClient client(state);
    // Both cases first publish for a while untimed: starting the view's threads disturbs the
    // host and the client as they learn how long to spin before they sleep.
    const auto warmed = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < warmed) client->setSlot(1, value.c_str(), false);
    const auto streamedBefore = page ? page->stream->received.load() : 0;
    const auto timingStart = std::chrono::steady_clock::now();
    timeWarmedCalls(state, [&] { client->setSlot(1, value.c_str(), false); });
    if (page) {
      // What the stream brought while the calls were timed, which must not be nothing.
      const auto streamed = page->stream->received - streamedBefore;
      const std::chrono::duration<double> timed = std::chrono::steady_clock::now() - timingStart;
      state.counters["streamedBytesPerSecond"] = static_cast<double>(streamed) / timed.count();
      // The view's streams look for events four times a second; a run timed for half a second
      // has seen two rounds. (The library's first, short runs only estimate the count of calls.)
      if (streamed == 0 && timed >= std::chrono::milliseconds(500)) {
        state.SkipWithError("the stream sent nothing while the calls were timed");
      }
    }
    checkHeld(state, hostThread.host(), 1, value);
  }
  if (page && !page->answered()) state.SkipWithError("the view did not answer the page");
  hostThread.host().trace().setListener(nullptr);
  hostThread.host().slots().setChangeListener(nullptr);
}

// Each run is timed for a second at least, so that the stream has had its rounds meanwhile
// however short the repetitions the command line asks for.
void consoleAlone(benchmark::State& state) { publishThroughTheConsole(state, false); }
BENCHMARK(consoleAlone)->ArgName("vek")->Arg(1)->UseRealTime()->MinTime(1);

void consoleWithWebView(benchmark::State& state) { publishThroughTheConsole(state, true); }
BENCHMARK(consoleWithWebView)->ArgName("vek")->Arg(1)->UseRealTime()->MinTime(1);

}  // namespace
}  // namespace bench
