#include "demo_run.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

#include "demo_host.h"
#include "demo_infodriver.h"
#include "platform.h"

namespace demo {
namespace {

using namespace ZeltInfodriverLibrary;

constexpr int device = 12;
constexpr std::uint32_t clientWorkstation = 3;
// This machine's workstation number, which client-message lines are addressed to.
constexpr const char* workstation = "7";

// Lines come from the host's side and from the driver's thread; each is printed whole.
class Printer {
 public:
  explicit Printer(std::ostream& out) : out_(out) {}
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    out_ << text << '\n' << std::flush;
  }
  void step(const std::string& name, bool done) {
    line(std::string(done ? "ok     " : "FAILED ") + name);
    failed_ = failed_ || !done;
  }
  bool failed() const { return failed_; }

 private:
  std::mutex mutex_;
  std::ostream& out_;
  bool failed_ = false;
};

// The driver's thread dispatches its messages until the condition holds. What a host process
// reports arrives on a thread of ours, which does not wake the dispatch's wait, so the
// condition is looked at again every few milliseconds.
bool pumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ZeltInfodriver::dispatchMessagesUntil(condition, std::chrono::milliseconds(5))) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

// The host's commands that reach the driver, addressed to its window as it registered.
class HostSide {
 public:
  explicit HostSide(DemoHost& host) : host_(host) {}

  // The 16-bit window number the driver registered with.
  bool learnWindow() {
    const auto line = host_.traced("received IDRV_REGISTER_VEK wParam=");
    const auto at = line.find("wParam=");
    if (at == std::string::npos) return false;
    window_ = line.substr(at + 7, line.find(' ', at) - at - 7);
    return true;
  }
  void send(const std::string& route, const std::string& message, int wParam,
            const std::string& text) {
    host_.command("send " + route + " " + window_ + " " + message + " " + std::to_string(wParam) +
                  " " + text);
  }
  // Returns once the host has carried out everything asked of it so far.
  bool settle() {
    const int mark = host_.mark();
    return pumpUntil([&] { return host_.passed(mark); });
  }
  bool traced(const std::string& text) const { return !host_.traced(text).empty(); }
  void command(const std::string& line) { host_.command(line); }

 private:
  DemoHost& host_;
  std::string window_;
};

}  // namespace

int runDemo(std::ostream& out) {
  Printer print(out);
  // Configuration as a machine of the control system has it: workstation 7.
  platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
  platform::setEnvironmentVariable("CC_SYSTEM", std::string("demo"));
  platform::setEnvironmentVariable("CC_WORKSTATION", std::string(workstation));
  // The driver's diagnostics (the debugger output channel) join the trace.
  platform::setDebugOutputSink([&](const std::string& text) { print.line("  debug  " + text); });

  const auto started =
      startDemoHost(device, [&](const std::string& line) { print.line("  host   " + line); });
  print.step("host started", started->running());
  HostSide host(*started);
  for (const char* answer : {"set maxDevices 64", "set maxIndexes 500", "set maxSources 16",
                             "set maxDatabases 4", "set redundancy 1"}) {
    host.command(answer);
  }
  host.settle();
  // Each verdict comes once the host has done and traced what the step asked of it.
  const auto step = [&](const std::string& name, const std::function<bool()>& done) {
    host.settle();
    print.step(name, done());
  };
  DemoInfodriver demo([&](const std::string& line) { print.line("  driver " + line); });
  auto& driver = demo.driver();

  print.line("connect to the host of device 12, through the interface library");
  const bool connected = !driver.connect(device);
  const auto devices = driver.maxDevices();
  const auto slots = driver.maxIndexes();
  const auto sources = driver.maxSources();
  const auto databases = driver.maxDatabases();
  print.line("  limits: devices " + std::to_string(devices) + ", slots " + std::to_string(slots) +
             ", sources " + std::to_string(sources) + ", databases " + std::to_string(databases));
  step("connected with the host's limits", [&] {
    return connected && demo.connectedEvents == 1 && devices == 64 && slots == 500 &&
           sources == 16 && databases == 4 && host.learnWindow();
  });
  step("redundancy state rx", [&] {
    return demo.lastState == eRedundancyState::rx &&
           driver.redundancyState() == eRedundancyState::rx;
  });

  print.line("publish slots 1 to 3 and read them back");
  const std::u16string values[] = {u"alpha", u"beta", u"gamma"};
  bool published = true;
  for (std::uint32_t index = 1; index <= 3; ++index) {
    std::u16string readBack;
    published = !driver.setSlot(index, values[index - 1]) && !driver.slot(index, readBack) &&
                readBack == values[index - 1] && published;
  }
  step("slots published and read back", [&] { return published; });

  print.line("the host asks for slot 4 to be 'requested'");
  host.send("interface", "IDRV_SLOT_REQUEST", 4, "requested");
  pumpUntil([&] { return demo.slotRequestsPublished == 1; });
  // Read back before the step settles the host, so that the host's line of it is this step's.
  std::u16string requested;
  const bool readBack = !driver.slot(4, requested);
  step("slot request accepted and published",
       [&] { return demo.slotRequestsPublished == 1 && readBack && requested == u"requested"; });

  print.line("a client on workstation 3 sends a message; the driver answers, then sends its own");
  host.send("interface", "IDRV_CLIENT_MESSAGE_IN", 0,
            "NS 12 " + std::string(workstation) + " 'hello driver' " +
                std::to_string(clientWorkstation) + " h1 r1");
  pumpUntil([&] { return demo.clientMessagesAnswered == 1; });
  driver.clientMessage(clientWorkstation, device, u"status ok", u"h1", u"r2");
  host.settle();
  step("client message received and answered", [&] {
    return demo.clientMessagesAnswered == 1 &&
           host.traced(
               "IDRV_CLIENT_MESSAGE_OUT wParam=0x0 lParam=0 text=\"NS 12 7 'got "
               "hello driver' 3 h1 r1\"");
  });
  step("client message sent", [&] {
    return host.traced(
        "IDRV_CLIENT_MESSAGE_OUT wParam=0x0 lParam=0 text=\"NS 12 7 'status ok' 3 "
        "h1 r2\"");
  });

  print.line("the driver fails; the host asks it to become tx");
  driver.setDriverState(eDriverState::fail, false, false);
  host.command("request tx 12");
  const bool settledFailed = host.settle();
  step("tx request refused while failed",
       [&] { return settledFailed && driver.redundancyState() == eRedundancyState::rx; });
  print.line("the driver is ok again; the host asks once more");
  driver.setDriverState(eDriverState::ok, false, false);
  host.command("request tx 12");
  pumpUntil([&] { return demo.lastState == eRedundancyState::tx; });
  step("tx request obeyed once ok", [&] { return demo.lastState == eRedundancyState::tx; });

  std::uint32_t tx = 0, rx = 0;
  driver.counters(tx, rx);
  print.line("  counters: sent " + std::to_string(tx) + ", received " + std::to_string(rx));
  // Three slots, the requested one, the answer and the driver's own message; one request and
  // one message received.
  step("counters", [&] { return tx == 6 && rx == 2; });

  print.line("disconnect");
  const bool disconnected = !driver.disconnect();
  step("disconnected", [&] { return disconnected && demo.disconnectedEvents == 1; });

  platform::setDebugOutputSink(nullptr);
  print.line(print.failed() ? "demo FAILED" : "demo done: every step happened as expected");
  return print.failed() ? 1 : 0;
}

}  // namespace demo
