// The console's interpreter run in-process, as an infodriver's own test program runs it: the
// host on a thread of its own, the demo's infodriver on this one.
#include "console_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>

#include "demo_infodriver.h"
#include "host_messages.h"
#include "host_thread.h"
#include "installed_libraries.h"

namespace console {
namespace {

using namespace hostlink;

class ConsoleTest : public ::testing::Test {
 protected:
  // Workstation 7, before the driver reads it.
  ConsoleTest() {
    for (auto& [name, value] : saved) value = platform::environmentVariable(name.c_str());
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    platform::setDebugOutputSink([](const std::string&) {});
    demo.emplace([this](const std::string& line) { events.push_back(line); });
  }
  ~ConsoleTest() override {
    demo.reset();
    platform::setDebugOutputSink(nullptr);
    for (const auto& [name, value] : saved) platform::setEnvironmentVariable(name.c_str(), value);
  }
  void SetUp() override { ASSERT_FALSE(demo->driver().connect(12)); }

  // The command's outcome and what it wrote; then this thread dispatches what was queued.
  std::pair<Outcome, std::string> run(const std::string& line) {
    std::ostringstream out;
    Outcome outcome = Outcome::rejected;
    hostThread.run([&](host::HostEmulator& host) { outcome = runCommand(host, line, out); });
    platform::pumpMessagesUntil([] { return false; }, std::chrono::milliseconds(20));
    return {outcome, out.str()};
  }
  host::HostEmulator& host() { return hostThread.host(); }

  std::map<std::string, std::optional<std::string>> saved{
      {"CC_ROOT", std::nullopt}, {"CC_SYSTEM", std::nullopt}, {"CC_WORKSTATION", std::nullopt}};
  host::HostThread hostThread{{12}};
  std::vector<std::string> events;
  std::optional<demo::DemoInfodriver> demo;
};

TEST_F(ConsoleTest, SlotRequestsOnEitherRouteArePublishedByTheDriver) {
  for (const auto& [line, index, value] :
       {std::tuple{"slot vek 12 4 by interface", 4, "by interface"},
        std::tuple{"slot wm 12 5 by copy-data", 5, "by copy-data"}}) {
    EXPECT_EQ(run(line), std::pair(Outcome::done, std::string("IDRV_SLOT_REQUEST answered 1\n")));
    EXPECT_EQ(host().slots().value(12, index), std::optional<std::string>(value)) << line;
  }
  EXPECT_EQ(run("slots 12 1 9").second,
            "slot 12/4 \"by interface\"\nslot 12/5 \"by copy-data\"\n2 slots held for device 12\n");
}

TEST_F(ConsoleTest, AClientMessageIsAnsweredByTheDriver) {
  EXPECT_EQ(run("message wm 12 NS 12 7 'hello there' 3 h1 r1").first, Outcome::done);
  bool answered = false;
  for (const auto& entry : host().trace().entries()) {
    answered = answered || (entry.id == IDRV_CLIENT_MESSAGE_OUT &&
                            entry.text == "NS 12 7 'got hello there' 3 h1 r1");
  }
  EXPECT_TRUE(answered);
}

TEST_F(ConsoleTest, RedundancyHealthAndDisconnect) {
  EXPECT_EQ(run("health 12").second,
            "IDRV_QUERY_DRIVER_OK answered 1\nIDRV_QUERY_DRIVER_FAIL answered 0\n");
  // The host's own redundancy requests.
  EXPECT_EQ(run("request tx 12").first, Outcome::done);
  EXPECT_EQ(demo->lastState, ZeltInfodriverLibrary::eRedundancyState::tx);
  EXPECT_EQ(run("request rx 12").first, Outcome::done);
  EXPECT_EQ(demo->lastState, ZeltInfodriverLibrary::eRedundancyState::rx);
  demo->driver().setDriverState(ZeltInfodriverLibrary::eDriverState::fail, false, false);
  run("request tx 12");
  EXPECT_EQ(demo->lastState, ZeltInfodriverLibrary::eRedundancyState::rx);
  run("disconnect 12");
  EXPECT_EQ(demo->disconnectedEvents, 1);
}

TEST_F(ConsoleTest, TheHostsOwnCommandsStillWork) {
  EXPECT_EQ(run("set maxIndexes 2000").first, Outcome::done);
  EXPECT_EQ(demo->driver().maxIndexes(), 2000u);
  EXPECT_EQ(run("quit").first, Outcome::quit);
  EXPECT_EQ(run("").first, Outcome::done);
  EXPECT_EQ(run("# a comment").first, Outcome::done);
}

TEST_F(ConsoleTest, MalformedCommandsAreRejected) {
  for (const char* line : {"slot", "slot tcp 12 4 x", "slot vek 13 4 x", "slot vek 12 x", "tx",
                           "tx 99", "slots 12", "slots 12 9 1", "set nothing 1", "launch"}) {
    EXPECT_EQ(run(line).first, Outcome::rejected) << line;
  }
  EXPECT_EQ(run("health 99").second, "no infodriver registered for device 99\n");
}

TEST(ConsoleHelpTest, DocumentsEveryCommand) {
  const auto help = commandHelp();
  for (const char* usage :
       {"slot <wm|vek> <device> <index> <value>", "message <wm|vek> <device> <line>",
        "request tx|rx <device>", "health <device>", "disconnect <device>",
        "slots <device> <first> <last>", "set <answer> <number>", "quit"}) {
    EXPECT_NE(help.find(usage), std::string::npos) << usage;
  }
}

}  // namespace
}  // namespace console
