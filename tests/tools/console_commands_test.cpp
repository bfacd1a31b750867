// The console's interpreter run in-process, as an infodriver's own test program runs it: the
// host on a thread of its own, the demo's infodriver on this one.
#include "console_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <tuple>

#include "demo_infodriver.h"
#include "driver_answers.h"
#include "host_messages.h"
#include "host_thread.h"
#include "own_configuration.h"

namespace console {
namespace {

using namespace hostlink;

class ConsoleTest : public ::testing::Test {
 protected:
  // Workstation 7, before the driver reads it.
  ConsoleTest() {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    platform::setDebugOutputSink([](const std::string&) {});
    demo.emplace([this](const std::string& line) { events.push_back(line); });
  }
  ~ConsoleTest() override {
    demo.reset();
    platform::setDebugOutputSink(nullptr);
  }
  void SetUp() override { ASSERT_FALSE(demo->driver().connect(12)); }

  // The command's result and what it wrote; then this thread dispatches what was queued. The
  // host's sends to the driver reach it while this thread waits in its own send to the host.
  std::pair<Result, std::string> run(const std::string& line) {
    std::ostringstream out;
    Result result;
    hostThread.run(
        [&](host::HostEmulator& host) { result = runCommand(host, line, out, settings); });
    platform::pumpMessagesUntil([] { return false; }, std::chrono::milliseconds(20));
    return {result, out.str()};
  }
  host::HostEmulator& host() { return hostThread.host(); }
  bool traced(platform::MessageId id, const std::string& text) {
    for (const auto& entry : host().trace().entries()) {
      if (entry.id == id && entry.text == text) return true;
    }
    return false;
  }

  support::testing::OwnConfiguration configuration;
  CommandSettings settings{7};
  host::HostThread hostThread{{12}};
  std::vector<std::string> events;
  std::optional<demo::DemoInfodriver> demo;
};

TEST_F(ConsoleTest, SlotRequestsOnEitherRouteArePublishedByTheDriver) {
  const std::string queued =
      "IDRV_SLOT_REQUEST answered 1: queued for the driver, which takes it up when its thread "
      "dispatches\n";
  for (const auto& [line, index, value, said] :
       {std::tuple{"slot vek 12 4 by interface", 4, "by interface", queued},
        std::tuple{"slot wm 12 5 by copy-data", 5, "by copy-data",
                   "IDRV_COPYDATA_REPLY data word 1, text \"by copy-data\"\n" + queued}}) {
    const auto [result, out] = run(line);
    EXPECT_EQ(result.outcome, Outcome::done) << line;
    EXPECT_EQ(result.answer, 1) << line;
    EXPECT_EQ(out, said) << line;
    EXPECT_EQ(host().slots().value(12, index), std::optional<std::string>(value)) << line;
  }
  EXPECT_EQ(run("slots 12 1 9").second,
            "slot 12/4 \"by interface\"\nslot 12/5 \"by copy-data\"\n2 slots held for device 12\n");
}

// The last index a slot can have ends the listing too.
TEST_F(ConsoleTest, SlotsListsUpToTheHighestIndex) {
  host().slots().set(12, 2147483647, "top");
  host().slots().set(12, 2147483646, "below");
  EXPECT_EQ(run("slots 12 2147480000 2147483647").second,
            "slot 12/2147483646 \"below\"\nslot 12/2147483647 \"top\"\n2 slots held for device "
            "12\n");
}

TEST_F(ConsoleTest, ClientMessagesReachTheDriver) {
  EXPECT_EQ(run("message wm 12 NS 12 7 'hello there' 3 h1 r1").first.outcome, Outcome::done);
  EXPECT_TRUE(traced(IDRV_CLIENT_MESSAGE_OUT, "NS 12 7 'got hello there' 3 h1 r1"));
  // tell addresses its line to the console's workstation, so the driver of that one takes it.
  const auto [result, out] = run("tell vek 12 say told");
  EXPECT_EQ(result.answer, 1);
  EXPECT_EQ(out.substr(0, out.find('\n')), "line \"NS 12 7 'say told' 7 console c\"");
  EXPECT_TRUE(traced(IDRV_CLIENT_MESSAGE_OUT, "NS 12 7 'told' 7 console c"));
}

TEST_F(ConsoleTest, EveryRequestShowsTheDriversAnswerAndWhatItMeans) {
  const auto answers = [&](const std::string& line) {
    const auto [result, out] = run(line);
    EXPECT_EQ(result.outcome, Outcome::done) << line;
    return std::pair(result.answers, out);
  };
  EXPECT_EQ(answers("health 12"),
            std::pair(std::vector<long long>{1, 0},
                      std::string("IDRV_QUERY_DRIVER_OK answered 1: ok\n"
                                  "IDRV_QUERY_DRIVER_FAIL answered 0: not failed\n")));
  EXPECT_EQ(answers("request tx 12"),
            std::pair(std::vector<long long>{1},
                      std::string("IDRV_REQUEST_TX answered 1: obeyed, the driver is tx\n")));
  EXPECT_EQ(demo->lastState, ZeltInfodriverLibrary::eRedundancyState::tx);
  EXPECT_EQ(answers("request rx 12").first, std::vector<long long>{0});
  EXPECT_EQ(demo->lastState, ZeltInfodriverLibrary::eRedundancyState::rx);
  demo->driver().setDriverState(ZeltInfodriverLibrary::eDriverState::fail, false, false);
  EXPECT_EQ(answers("request tx 12"),
            std::pair(std::vector<long long>{0},
                      std::string("IDRV_REQUEST_TX answered 0: refused: the driver is not ok (or "
                                  "did not answer)\n")));
  EXPECT_EQ(demo->lastState, ZeltInfodriverLibrary::eRedundancyState::rx);
  EXPECT_EQ(answers("health 12").first, (std::vector<long long>{0, 1}));
  run("disconnect 12");
  EXPECT_EQ(demo->disconnectedEvents, 1);
}

TEST_F(ConsoleTest, TheHostsOwnCommandsStillWork) {
  EXPECT_EQ(run("set maxIndexes 2000").first.outcome, Outcome::done);
  EXPECT_EQ(demo->driver().maxIndexes(), 2000u);
  EXPECT_EQ(run("quit").first.outcome, Outcome::quit);
  EXPECT_EQ(run("").first.outcome, Outcome::done);
  EXPECT_EQ(run("# a comment").first.outcome, Outcome::done);
  EXPECT_NE(run("help").second.find("slot <wm|vek> <device> <index> <value>"), std::string::npos);
}

TEST_F(ConsoleTest, EveryRejectedLineSaysWhy) {
  for (const auto& [line, reason] : {
           std::pair{"slot", "missing route"},
           std::pair{"slot tcp 12 4 x", "route must be wm or vek, not \"tcp\""},
           std::pair{"slot vek 13 4 x", "device 13 is not served here (serving 12)"},
           std::pair{"slot vek 12 x", "\"x\" is not a slot index"},
           std::pair{"slot vek 12 4294967300 x",
                     "slot index 4294967300 is out of range (-2147483648 to 2147483647)"},
           std::pair{"slot vek twelve 4 x", "\"twelve\" is not a device number"},
           std::pair{"message vek 12", "missing line"},
           std::pair{"tell wm", "missing device number"},
           std::pair{"request 12", "state must be tx or rx, not \"12\""},
           std::pair{"request tx 99", "device 99 is not served here (serving 12)"},
           // Cut to 32 bits it would be 12.
           std::pair{"health 4294967308",
                     "device number 4294967308 is out of range (1 to 2147483647)"},
           std::pair{"health 12 13", "unexpected \"13\" at the end"},
           std::pair{"disconnect", "missing device number"},
           std::pair{"slots 12", "missing first index"},
           std::pair{"slots 12 9 1", "the first index comes after the last"},
           std::pair{"slots 12 1 2147483647", "the range holds more than 65536 indexes"},
           std::pair{"slots 12 1 x", "\"x\" is not a last index"},
           std::pair{"set nothing 1",
                     "no answer named \"nothing\" (answers: maxDatabases, maxDevices, "
                     "maxIndexes, maxSources, redundancy, redundancyMaster, slotReadLength, "
                     "announceWindowOnRegister, closeWhenAsked)"},
           std::pair{"set maxIndexes many", "\"many\" is not a number"},
           std::pair{"set closeWhenAsked 1 0", "unexpected \"0\" at the end"},
           std::pair{"send copydata", "missing window"},
           std::pair{"send copydata 0x1a IDRV_NOTHING 0",
                     "\"IDRV_NOTHING\" is neither a message of the protocol nor a number"},
           std::pair{"record 0x1a IDRV_SLOT_REQUEST 5", "missing size"},
           std::pair{"quit now", "unexpected \"now\" at the end"},
           std::pair{"launch", "unknown command \"launch\" (try \"help\")"},
       }) {
    const auto result = run(line).first;
    EXPECT_EQ(result.outcome, Outcome::rejected) << line;
    EXPECT_EQ(result.reason, reason) << line;
  }
}

// Served, but no driver of it has come.
TEST(ConsoleRejectionTest, ADeviceServedButNotRegisteredIsNamed) {
  host::HostEmulator host({12, 14});
  std::ostringstream out;
  const auto result = runCommand(host, "health 14", out);
  EXPECT_EQ(result.outcome, Outcome::rejected);
  EXPECT_EQ(result.reason, "no infodriver registered for device 14");
  EXPECT_EQ(out.str(), "");
}

TEST(ConsoleHelpTest, DocumentsEveryCommandWithAnExample) {
  const auto help = commandHelp();
  for (const char* usage :
       {"slot <wm|vek> <device> <index> <value>", "message <wm|vek> <device> <line>",
        "tell <wm|vek> <device> <text>", "request <tx|rx> <device>", "health <device>",
        "disconnect <device>", "slots <device> <first> <last>", "set <answer> <number>", "quit",
        "e.g. slot wm 12 4 on air"}) {
    EXPECT_NE(help.find(usage), std::string::npos) << usage;
  }
}

TEST(ConsoleAnswerTest, SaysWhatTheAnswersMean) {
  for (const auto& [id, answer, meaning] : {
           std::tuple{IDRV_SLOT_REQUEST, 0LL, "not queued: the window did not take it"},
           std::tuple{IDRV_SET_RX, 0LL, "the driver is rx (it always answers 0)"},
           std::tuple{IDRV_SET_RX, 1LL, "a driver answers 0 here; this one answered otherwise"},
           std::tuple{IDRV_QUERY_DRIVER_FAIL, 1LL, "failed"},
           std::tuple{IDRV_HOST_DISCONNECT, 0LL, "the protocol gives this answer no meaning"},
       }) {
    EXPECT_EQ(host::meaningOfAnswer(id, answer), meaning) << messageName(id) << " " << answer;
  }
}

}  // namespace
}  // namespace console
