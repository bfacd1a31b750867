#include "demo_run.h"

#include <chrono>
#include <mutex>
#include <string>

#include "demo_infodriver.h"
#include "host_messages.h"
#include "host_thread.h"
#include "platform.h"

namespace demo {
namespace {

using namespace ZeltInfodriverLibrary;
using namespace hostlink;

constexpr int device = 12;
constexpr std::uint32_t clientWorkstation = 3;
// This machine's workstation number, which client-message lines are addressed to.
constexpr const char* workstation = "7";

// Lines come from the host's thread and from the driver's; each is printed whole.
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

bool hostReceived(host::HostEmulator& host, platform::MessageId id, const std::string& text) {
  for (const auto& entry : host.trace().entries()) {
    if (entry.direction == host::Direction::received && entry.id == id && entry.text == text) {
      return true;
    }
  }
  return false;
}

// The driver's thread dispatches its messages until the condition holds.
bool pumpUntil(const std::function<bool()>& condition) {
  return platform::pumpMessagesUntil(condition, std::chrono::seconds(10));
}

}  // namespace

int runDemo(std::ostream& out) {
  Printer print(out);
  // Configuration as a machine of the control system has it: workstation 7.
  platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
  platform::setEnvironmentVariable("CC_SYSTEM", std::string("demo"));
  platform::setEnvironmentVariable("CC_WORKSTATION", std::string(workstation));

  host::HostThread hostThread({device}, host::Answers{.maxDevices = 64,
                                                      .maxIndexes = 500,
                                                      .maxSources = 16,
                                                      .maxDatabases = 4,
                                                      .redundancy = 1});
  auto& host = hostThread.host();
  // The driver's diagnostics (the debugger output channel) join the trace.
  platform::setDebugOutputSink([&](const std::string& text) { print.line("  debug  " + text); });
  host.trace().setListener(
      [&](const host::TraceEntry& entry) { print.line("  host   " + host::describe(entry)); });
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
  print.step("connected with the host's limits", connected && demo.connectedEvents == 1 &&
                                                     devices == 64 && slots == 500 &&
                                                     sources == 16 && databases == 4);
  print.step("redundancy state rx", demo.lastState == eRedundancyState::rx &&
                                        driver.redundancyState() == eRedundancyState::rx);

  print.line("publish slots 1 to 3 and read them back");
  const std::u16string values[] = {u"alpha", u"beta", u"gamma"};
  bool published = true;
  for (std::uint32_t index = 1; index <= 3; ++index) {
    std::u16string readBack;
    published = !driver.setSlot(index, values[index - 1]) && !driver.slot(index, readBack) &&
                readBack == values[index - 1] && published;
  }
  print.step("slots published and read back", published);

  const auto clientWindow = host.registration(device)->clientWindow;
  print.line("the host asks for slot 4 to be 'requested'");
  hostThread.run([&](host::HostEmulator& h) {
    h.sendThroughInterface(clientWindow, IDRV_SLOT_REQUEST, 4, "requested");
  });
  pumpUntil([&] { return demo.slotRequestsPublished == 1; });
  print.step("slot request accepted and published",
             host.slots().value(device, 4) == std::optional<std::string>("requested"));

  print.line("a client on workstation 3 sends a message; the driver answers, then sends its own");
  const std::string line = "NS 12 " + std::string(workstation) + " 'hello driver' " +
                           std::to_string(clientWorkstation) + " h1 r1";
  hostThread.run([&](host::HostEmulator& h) {
    h.sendThroughInterface(clientWindow, IDRV_CLIENT_MESSAGE_IN, 0, line);
  });
  pumpUntil([&] { return demo.clientMessagesAnswered == 1; });
  driver.clientMessage(clientWorkstation, device, u"status ok", u"h1", u"r2");
  print.step("client message received and answered",
             demo.clientMessagesAnswered == 1 &&
                 hostReceived(host, IDRV_CLIENT_MESSAGE_OUT, "NS 12 7 'got hello driver' 3 h1 r1"));
  print.step("client message sent",
             hostReceived(host, IDRV_CLIENT_MESSAGE_OUT, "NS 12 7 'status ok' 3 h1 r2"));

  print.line("the driver fails; the host asks it to become tx");
  driver.setDriverState(eDriverState::fail, false, false);
  platform::MessageResult answer = -1;
  const auto requestTx = [&] {
    hostThread.run([&](host::HostEmulator& h) {
      answer = h.sendToClient(clientWindow, IDRV_REQUEST_TX, 0, 0);
    });
    print.line("  host   the driver answered " + std::to_string(answer));
  };
  requestTx();
  print.step("tx request refused while failed",
             answer == 0 && driver.redundancyState() == eRedundancyState::rx);
  print.line("the driver is ok again; the host asks once more");
  driver.setDriverState(eDriverState::ok, false, false);
  requestTx();
  print.step("tx request obeyed once ok", answer == 1 && demo.lastState == eRedundancyState::tx);

  std::uint32_t tx = 0, rx = 0;
  driver.counters(tx, rx);
  print.line("  counters: sent " + std::to_string(tx) + ", received " + std::to_string(rx));
  // Three slots, the requested one, the answer and the driver's own message; one request and
  // one message received.
  print.step("counters", tx == 6 && rx == 2);

  print.line("disconnect");
  print.step("disconnected", !driver.disconnect() && demo.disconnectedEvents == 1);

  platform::setDebugOutputSink(nullptr);
  print.line(print.failed() ? "demo FAILED" : "demo done: every step happened as expected");
  return print.failed() ? 1 : 0;
}

}  // namespace demo
