// The web view in a real browser: headless Chromium driven through chromedriver (WebDriver),
// against the view served in-process with the demo's infodriver. The screenshot it takes stays
// in the build tree's artifacts/ folder.
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "web_view_fixture.h"

// Drives the page as a user would and checks both directions: a value set on the driver's thread
// has to reach the table, and a request typed into the form has to reach the driver and come back.
// The test talks JSON over HTTP to chromedriver, which runs the browser that loads the page from
// the view in this process. SetUp starts chromedriver, waits until it is ready and opens a
// session, whose path the later calls build on; TearDown closes the session before the process
// group is ended. The page changes on its own time, so results are polled for. The variable
// declared here hands this process's environment to chromedriver.
extern char** environ;

namespace console::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The fixed key under which WebDriver returns a reference to an element.
const char* const elementKey = "element-6066-11e4-a52e-4f735466cecf";

// The first folder that has the program wins; an empty result makes SetUp skip the test instead of
// failing it.
std::optional<std::filesystem::path> installed(const char* name) {
  for (const char* folder : {"/usr/bin", "/usr/local/bin"}) {
    const auto path = std::filesystem::path(folder) / name;
    if (std::filesystem::exists(path)) return path;
  }
  return std::nullopt;
}

// The address is zeroed, so the port asked for is 0 and the system picks a free one, which
// getsockname then reads back. The probe is closed before returning because chromedriver has to
// bind the port itself.
int freePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  return ntohs(address.sin_port);
}

// Gathers six bits per character and gives out a byte as soon as eight are there. For "TWE=", T
// and W are 19 and 22, together 1238 in twelve bits; shifted right by four that is 77, 'M'. E adds
// 4, and the next eight bits are 97, 'a'. The '=' is not in the alphabet and is skipped, and the
// two bits left over are dropped.
std::string decodeBase64(const std::string& text) {
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // strchr also finds the terminating zero, so a zero character is sorted out first; it would
    // otherwise count as value 64.
    const char* found = c ? std::strchr(alphabet, c) : nullptr;
    if (!found) continue;
    // Bits already given out are shifted up and finally out of the unsigned value, which is
    // harmless, as no more than the lowest twelve are still needed.
    bits = bits << 6 | static_cast<unsigned>(found - alphabet);
    if ((count += 6) >= 8) bytes += static_cast<char>(bits >> (count -= 8) & 0xFF);
  }
  return bytes;
}

// chromedriver in a process group of its own, so that the browsers it starts end with it.
class ChromeDriver {
 public:
  ChromeDriver(const std::filesystem::path& program, int port) : port_(port) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Zero makes the child the leader of a new group whose number is its own pid, which is what
    // lets the destructor signal the group.
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::string portArgument = "--port=" + std::to_string(port);
    // The array points into program and portArgument, which therefore have to live until the spawn
    // returns, and it ends with the null pointer that marks the end of the arguments.
    std::vector<char*> arguments{const_cast<char*>(program.c_str()),
                                 const_cast<char*>(portArgument.c_str()), nullptr};
    // posix_spawn returns an error number, zero on success. On failure the pid is not to be relied
    // on, so it is set to -1, which ready and the destructor check.
    if (posix_spawn(&pid_, program.c_str(), nullptr, &attributes, arguments.data(), environ)) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
  }
  ~ChromeDriver() {
    // Without this check a pid of -1 would turn into kill(1), a signal to the system's first
    // process. The negative number below addresses the whole group, and waitpid then collects
    // chromedriver itself.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    // Opening a session is answered once the browser is up, which can take far longer than an
    // ordinary call.
    client.set_read_timeout(60s);
    return client;
  }
  // Asks every 100 ms for up to 20 s. No answer at all counts as not ready yet, while a
  // chromedriver that was not spawned gives false at once.
  bool ready() const {
    for (const auto deadline = std::chrono::steady_clock::now() + 20s;
         pid_ > 0 && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
      const auto status = client().Get("/status");
      if (status && status->status == 200 && json::parse(status->body)["value"]["ready"] == true) {
        return true;
      }
    }
    return false;
  }

 private:
  int port_;
  pid_t pid_ = -1;
};

class WebViewBrowserTest : public WebViewFixture {
 protected:
  // By now the base class has the view and the driver running. A skip or a failed ASSERT in here
  // keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    chromium = installed("chromium");
    const auto chromedriver = installed("chromedriver");
    if (!chromium || !chromedriver) {
      GTEST_SKIP() << "needs Debian's chromium and chromium-driver packages, which are missing";
    }
    webDriver.emplace(*chromedriver, freePort());
    ASSERT_TRUE(webDriver->ready()) << "chromedriver did not start";
    // A profile inside the test's own directory keeps the browser away from a user's settings and
    // from what earlier runs left.
    const auto profile = configuration.directory() / "chromium-profile";
    // The JSON library turns a list made up of pairs that begin with a string into an object, and
    // other lists into arrays. Thus "args" holds an array of strings while the levels around it
    // are objects.
    const json capabilities{
        {"capabilities",
         {{"alwaysMatch",
           {{"goog:chromeOptions",
             {{"binary", chromium->string()},
              {"args",
               {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1280,1000", "--user-data-dir=" + profile.string()}}}}}}}}};
    const auto session = call("POST", "/session", capabilities);
    ASSERT_TRUE(session.contains("sessionId")) << session.dump();
    sessionPath = "/session/" + session["sessionId"].get<std::string>();
  }
  void TearDown() override {
    // The path is empty when SetUp stopped early, and webDriver may then be empty too.
    if (!sessionPath.empty()) webDriver->client().Delete(sessionPath.c_str());
  }

  // Takes the answer out of the "value" member that WebDriver wraps around it. A missing answer
  // gives an object with "error", and text that is no JSON gives a discarded value instead of an
  // exception. The default body is an empty object because WebDriver expects one with a POST even
  // when there is nothing to say.
  json call(const char* method, const std::string& path, const json& body = json::object()) {
    auto client = webDriver->client();
    auto answer = std::string(method) == "GET"
                      ? client.Get(path.c_str())
                      : client.Post(path.c_str(), body.dump(), "application/json");
    if (!answer) return json{{"error", "no answer from chromedriver"}};
    const auto parsed = json::parse(answer->body, nullptr, false);
    return parsed.is_object() && parsed.contains("value") ? parsed["value"] : parsed;
  }
  json script(const std::string& text) {
    // WebDriver requires "args" even for a script that takes none.
    return call("POST", sessionPath + "/execute/sync", {{"script", text}, {"args", json::array()}});
  }
  std::string element(const std::string& css) {
    const auto found =
        call("POST", sessionPath + "/element", {{"using", "css selector"}, {"value", css}});
    return found.contains(elementKey) ? found[elementKey].get<std::string>() : std::string();
  }
  void type(const std::string& css, const std::string& text) {
    const auto id = element(css);
    // Sending text appends to what the field holds, so it is cleared first.
    call("POST", sessionPath + "/element/" + id + "/clear");
    call("POST", sessionPath + "/element/" + id + "/value", {{"text", text}});
  }
  void click(const std::string& css) {
    call("POST", sessionPath + "/element/" + element(css) + "/click");
  }
  // What the script answers, once it answers `expected` or the time is up.
  json waitFor(const std::string& text, const json& expected, std::chrono::milliseconds timeout) {
    json answer;
    // The script runs before the time is looked at, so it is asked at least once. When the time is
    // up the last answer is returned, and the caller's comparison shows what the page had instead.
    for (const auto deadline = std::chrono::steady_clock::now() + timeout;;) {
      answer = script(text);
      if (answer == expected || std::chrono::steady_clock::now() >= deadline) return answer;
      std::this_thread::sleep_for(20ms);
    }
  }
  // A row that is not there yet gives null, which equals no string, so waitFor keeps asking until
  // the row appears.
  static std::string slotValue(int index) {
    return "const row = document.querySelector('#slots tr[data-index=\"" + std::to_string(index) +
           "\"]'); return row ? row.cells[1].textContent : null;";
  }
  void keepScreenshot() {
    const auto picture = call("GET", sessionPath + "/screenshot");
    ASSERT_TRUE(picture.is_string());
    const std::filesystem::path folder = ZELT_TEST_ARTIFACTS;
    std::filesystem::create_directories(folder);
    // The stream is a temporary and closes at the end of this statement, so the size checked below
    // is that of the complete file.
    std::ofstream(folder / "web_view.png", std::ios::binary)
        << decodeBase64(picture.get<std::string>());
    EXPECT_GT(std::filesystem::file_size(folder / "web_view.png"), 1000u);
  }

  std::optional<std::filesystem::path> chromium;
  std::optional<ChromeDriver> webDriver;
  std::string sessionPath;
};

TEST_F(WebViewBrowserTest, ShowsPublishedSlotsAndSendsSlotRequests) {
  call("POST", sessionPath + "/url", {{"url", address() + "/"}});
  // An ASSERT, since nothing after it can work while the page has no live link to the view.
  ASSERT_EQ(waitFor("return document.getElementById('link').textContent;", "live", 10s), "live");
  EXPECT_EQ(script("return document.querySelector('#drivers tbody tr').cells[1].textContent;"),
            "registered");

  // The driver publishes by itself: the table shows the value within a second.
  driver->onDriverThread([](demo::DemoInfodriver& demo) { demo.driver().setSlot(3, u"ready"); });
  EXPECT_EQ(waitFor(slotValue(3), "ready", 1s), "ready");

  // A slot request from the page's form: the driver accepts it and publishes the value.
  type("#slotForm input[name=index]", "5");
  type("#slotForm input[name=value]", "from the page");
  click("#slotForm button");
  EXPECT_EQ(waitFor(slotValue(5), "from the page", 5s), "from the page");
  // The page shows the command it sent, with "> " before it, and then the lines the command
  // printed. The 1 confirms queueing and not publishing, so the value in the table is checked
  // apart from it.
  const std::string answered =
      "> slot wm 12 5 from the page\nIDRV_COPYDATA_REPLY data word 1, text \"from the page\"\n"
      "IDRV_SLOT_REQUEST answered 1: queued for the driver, which takes it up when its thread "
      "dispatches";
  EXPECT_EQ(waitFor("return document.getElementById('answer').textContent;", answered, 5s),
            answered);
  // Asks the host itself, so that a page merely repeating its own input would not pass.
  EXPECT_EQ(host().slots().value(12, 5), "from the page");
  // Both texts have to stand in the same traffic line: the driver's publishing of this value, not
  // the request that led to it.
  EXPECT_EQ(waitFor("return [...document.querySelectorAll('#traffic div')].some(d => "
                    "d.textContent.includes('IDRV_SET_SLOT') && d.textContent.includes('from the "
                    "page'));",
                    true, 5s),
            true);
  keepScreenshot();
}

}  // namespace
}  // namespace console::testing
