// Scenarios: the steps that wait and check, run in-process against the demo's infodriver on
// this thread, with the host on a thread of its own.
#include "session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "demo_infodriver.h"
#include "dispatching.h"
#include "host_messages.h"
#include "host_thread.h"
#include "own_configuration.h"

namespace console {
namespace {

using namespace std::chrono_literals;

// Runs scenario lines through a Session against a host on its own thread and checks each line's
// outcome, printed text and effect on the step counts. For most tests the demo's infodriver lives
// on the test's thread, so run() puts the line on a side thread while this one dispatches;
// otherwise the driver could not answer. Steps judge the trace, client messages, slots and last
// answer that earlier commands left behind, so the order of the lines in a test matters.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    platform::setDebugOutputSink([](const std::string&) {});
  }
  ~SessionTest() override { platform::setDebugOutputSink(nullptr); }

  // The line runs on a thread of its own while this one dispatches for the driver.
  std::pair<Result, std::string> run(const std::string& line) {
    // The stream lives on the side thread's stack, so its text is returned by value together with
    // the result.
    return testing::whileDispatching([&] {
      std::ostringstream out;
      auto result = session.run(line, out);
      return std::pair(result, out.str());
    });
  }
  void connect() {
    // Built here, on the thread that later dispatches, and not by the fixture: several tests need
    // a host without a driver.
    demo.emplace([](const std::string&) {});
    ASSERT_FALSE(demo->driver().connect(12));
  }
  // Static, because it is called to initialize the session member. The workstation 7 shows up
  // again in the client messages the tests wait for, as in "NS 12 7".
  static SessionSettings settingsFor(int workstation) {
    SessionSettings settings;
    settings.commands.workstation = workstation;
    settings.sendTimeout = 2s;
    return settings;
  }

  support::testing::OwnConfiguration configuration;
  // Device 21 is served but gets no demo driver, which leaves it for waits that must fail and for
  // the driver that does not answer.
  host::HostThread hostThread{{12, 21}};
  Session session{hostThread, settingsFor(7)};
  // Declared last and so destroyed first, while the host it is connected to still runs.
  std::optional<demo::DemoInfodriver> demo;
};

TEST_F(SessionTest, AScenarioWhoseStepsAllHold) {
  connect();
  // The quiet step at the end holds although a slot was set earlier: that line came before the
  // request, and steps look only at what came after the last command.
  for (const char* line : {"wait 2s driver 12", "slot vek 12 4 on air",
                           "wait 2s trace received IDRV_SET_SLOT .*on air", "expect answer 1",
                           "expect slot 12 4 on air", "tell wm 12 say hello",
                           "wait 2s message ^NS 12 7 'hello' 7 console c$", "request tx 12",
                           "expect answer 1", "sleep 10ms", "expect quiet 50ms IDRV_SET_SLOT"}) {
    const auto [result, out] = run(line);
    EXPECT_EQ(result.outcome, Outcome::done) << line << ": " << result.reason;
    // rfind with position 0 asks whether the line starts with the word. Only these lines are
    // checked for "step ok"; commands and the sleep are judged by their outcome alone.
    if (std::string(line).rfind("wait", 0) == 0 || std::string(line).rfind("expect", 0) == 0) {
      EXPECT_EQ(out, "step ok     " + std::string(line) + "\n");
    }
  }
  // Three waits and four expects make seven; the sleep counts as the eighth.
  EXPECT_EQ(session.stepsHeld(), 8);
  EXPECT_EQ(session.stepsFailed(), 0);
  EXPECT_EQ(session.linesRejected(), 0);
}

TEST_F(SessionTest, AFailedStepSaysWhatItExpectedAndWhatArrived) {
  connect();
  run("slot vek 12 4 on air");
  // No command stands between these steps, and a failed step does not move past anything, so the
  // last row still finds the slot line from before the loop. That is how quiet fails: it also
  // looks at what arrived before the step began.
  for (const auto& [line, reason] : {
           std::pair{"expect answer 5", "expected the answer 5, the driver answered 1"},
           std::pair{"expect slot 12 4 off air",
                     "expected slot 12/4 to be \"off air\", the host holds \"on air\""},
           std::pair{"expect slot 12 9 x", "expected slot 12/9 to be \"x\", the host holds none"},
           std::pair{"wait 100ms driver 21", "expected an infodriver of device 21 to register; "},
           std::pair{"wait 100ms message 'never said'",
                     "expected a client message matching \"'never said'\"; "},
           std::pair{"expect quiet 100ms IDRV_SET_SLOT .*on air",
                     "expected no trace line to match, but this arrived: received IDRV_SET_SLOT"},
       }) {
    const auto [result, out] = run(line);
    EXPECT_EQ(result.outcome, Outcome::failed) << line;
    // Compared only as far as the expected text goes, because what actually arrived follows it and
    // varies.
    EXPECT_EQ(result.reason.substr(0, std::string(reason).size()), reason) << line;
    EXPECT_EQ(out.substr(0, out.find('\n')), "step FAILED " + std::string(line));
  }
  // What arrived is listed with the failure.
  const auto missed = run("wait 100ms trace never traced").first.reason;
  // The failed wait lists the trace lines it looked through, among them the driver's reply to the
  // slot command.
  EXPECT_NE(missed.find("trace lines arrived, the last:"), std::string::npos) << missed;
  EXPECT_NE(missed.find("received IDRV_SET_SLOT"), std::string::npos) << missed;
  // Six from the table and the wait just above.
  EXPECT_EQ(session.stepsFailed(), 7);
}

TEST_F(SessionTest, AWaitLooksOnlyAtWhatCameAfterTheLastCommand) {
  connect();
  run("slot vek 12 4 first");
  EXPECT_EQ(run("wait 1s trace received .*text=\"first\"").first.outcome, Outcome::done);
  // The line it matched is behind it now.
  EXPECT_EQ(run("wait 100ms trace received .*text=\"first\"").first.outcome, Outcome::failed);
  // A new command moves the start of the search forward, so the first slot's line stays out of
  // reach even for the looser pattern in the next wait.
  run("slot vek 12 5 second");
  EXPECT_EQ(run("wait 100ms trace text=\"first\"").first.outcome, Outcome::failed);
  const auto found = run("wait 1s trace received .*text=\"second\"").first;
  EXPECT_EQ(found.outcome, Outcome::done);
  // A step that holds also returns the trace line it matched.
  EXPECT_EQ(found.matched.rfind("received IDRV_SET_SLOT", 0), 0u) << found.matched;
}

TEST_F(SessionTest, MalformedStepsAreRejectedWithTheirReason) {
  // No driver is connected, and none is needed: these lines are refused for their wording before
  // anything is waited for.
  for (const auto& [line, reason] : {
           std::pair{"wait 2 trace x",
                     "a duration is a number with ms or s, e.g. 500ms or 2s, not \"2\""},
           std::pair{"wait 1s nothing", "wait for driver, trace or message, not \"nothing\""},
           std::pair{"wait 1s trace", "missing pattern"},
           std::pair{"wait 1s driver", "missing device number"},
           std::pair{"wait 1s driver twelve", "\"twelve\" is not a device number"},
           std::pair{"wait 1s driver 12 13", "unexpected \"13\" at the end"},
           std::pair{"wait", "missing duration"},
           std::pair{"wait 1s", "missing driver, trace or message"},
           std::pair{"expect colour red", "expect answer, slot or quiet, not \"colour\""},
           std::pair{"expect", "missing answer, slot or quiet"},
           std::pair{"expect answer", "missing number"},
           std::pair{"expect answer one", "\"one\" is not a number"},
           std::pair{"expect answer 1 2", "unexpected \"2\" at the end"},
           std::pair{"expect slot 12", "missing slot index"},
           std::pair{"expect slot 12 four on air", "\"four\" is not a slot index"},
           std::pair{"expect quiet", "missing duration"},
           std::pair{"sleep soon",
                     "a duration is a number with ms or s, e.g. 500ms or 2s, not \"soon\""},
           std::pair{"sleep 1s more", "unexpected \"more\" at the end"},
       }) {
    const auto [result, out] = run(line);
    EXPECT_EQ(result.outcome, Outcome::rejected) << line;
    EXPECT_EQ(result.reason, reason) << line;
    // A rejected line prints its reason as well, and counts as neither held nor failed.
    EXPECT_EQ(out, "rejected " + std::string(line) + ": " + reason + "\n");
  }
  // A command refused by the host reads as the host process words it.
  EXPECT_EQ(run("health 99").second,
            "rejected health 99: device 99 is not served here (serving 12, 21)\n");
  // The lone parenthesis is never closed, so it cannot be compiled as a regular expression. Only
  // the beginning of the reason is compared.
  const auto bad = run("wait 1s trace (").first;
  EXPECT_EQ(bad.outcome, Outcome::rejected);
  EXPECT_EQ(bad.reason.rfind("the pattern \"(\" is no regular expression", 0), 0u) << bad.reason;
  // The 18 rows of the table, the health command for device 99 and the broken pattern.
  EXPECT_EQ(session.linesRejected(), 20);
  EXPECT_EQ(session.stepsHeld(), 0);
}

// The demo's driver follows the cooperation commands; each line's effect is what a step sees.
TEST_F(SessionTest, TheDemoDriverFollowsTheCooperationCommands) {
  connect();
  // Each step builds on the state left by the lines before it: fail makes the driver refuse tx,
  // and after ok the same request succeeds and the state reads tx. The answers differ in meaning
  // by command: for health 1 is a failed driver and 0 a working one, for request 1 is accepted and
  // 0 refused.
  for (const auto& line : {
           "tell vek 12 state",
           "wait 2s message ^NS 12 7 'state rx ok' 7 console c$",
           "tell vek 12 fail",
           "tell vek 12 state",
           "wait 2s message 'state rx fail'",
           "health 12",
           "expect answer 1",
           "request tx 12",
           "expect answer 0",
           "tell wm 12 ok",
           "tell wm 12 state",
           "wait 2s message 'state rx ok'",
           "request tx 12",
           "expect answer 1",
           "tell vek 12 state",
           "wait 2s message 'state tx ok'",
           "tell vek 12 publish 9 nine and more",
           "wait 2s trace index=9 .*\"nine and more\"",
           "tell vek 12 say it back",
           "wait 2s message ^NS 12 7 'it back' 7 console c$",
           "tell vek 12 whatever",
           "wait 2s message 'got whatever'",
       }) {
    const auto result = run(line).first;
    EXPECT_EQ(result.outcome, Outcome::done) << line << ": " << result.reason;
  }
  EXPECT_EQ(demo->leaving(), demo::DemoInfodriver::Leaving::staying);
  run("tell vek 12 bye");
  // The command only marks the driver as asked to leave; it goes when its owner calls
  // leaveIfAsked. Until then it is still registered, so the unregister line is looked for only
  // after that call.
  EXPECT_EQ(demo->leaving(), demo::DemoInfodriver::Leaving::asked);
  demo->leaveIfAsked();
  EXPECT_EQ(demo->leaving(), demo::DemoInfodriver::Leaving::gone);
  EXPECT_EQ(run("wait 2s trace received IDRV_UNREGISTER .*lParam=12$").first.outcome,
            Outcome::done);
}

// While it holds, it answers what is sent to it, and what that queues waits for the one drain
// after the hold, in order. The hold keeps this thread, so the lines run in one go on another.
TEST_F(SessionTest, TheDemoDriverHoldsWhatIsQueuedWhileItAnswersWhatIsSent) {
  connect();
  // The quiet step takes 200 ms of the 2000 ms hold, and the wait after it allows 5 s, long enough
  // to outlast the rest. The two last waits also prove the order: a wait goes on behind the line
  // it matched, so if index 5 had arrived before index 4, the last wait would find nothing. The
  // blank after each index keeps 4 from matching 40.
  const std::vector<std::string> lines = {
      "tell vek 12 hold 2000",
      "slot vek 12 4 four",
      "expect answer 1",
      "slot wm 12 5 five",
      "health 12",
      "expect answer 0",
      "expect quiet 200ms received IDRV_SET_SLOT",
      "wait 5s trace received IDRV_SET_SLOT .*index=4 ",
      "wait 1s trace received IDRV_SET_SLOT .*index=5 ",
  };
  // All lines go into one call, and the results are checked here afterwards, when the side thread
  // is done.
  const auto results = testing::whileDispatching([&] {
    std::vector<Result> results;
    std::ostringstream out;
    for (const auto& line : lines) results.push_back(session.run(line, out));
    return results;
  });
  ASSERT_EQ(results.size(), lines.size());
  for (std::size_t at = 0; at < lines.size(); ++at) {
    EXPECT_EQ(results[at].outcome, Outcome::done) << lines[at] << ": " << results[at].reason;
  }
}

// Leaves every message to the default handling. The window only has to exist and be registered;
// what makes it silent is that its thread does not dispatch.
platform::MessageResult PLATFORM_CALLBACK silentProcedure(platform::WindowHandle window,
                                                          platform::MessageId id,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam) {
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

// A driver whose thread stops dispatching: the host's send to it stays unanswered, and the
// session says so when its time is up instead of waiting with it.
TEST_F(SessionTest, ASendThatIsNotAnsweredInTimeFails) {
  std::mutex mutex;
  std::condition_variable changed;
  bool registered = false, wake = false;
  std::thread silent([&] {
    platform::registerWindowClass("sessionTestSilentDriver", silentProcedure, 0);
    const auto window = platform::createWindow("sessionTestSilentDriver",
                                               platform::WindowKind::messageOnly, nullptr);
    // sendMessage returns only when the host has handled the registration, so device 21 is known
    // before registered is set.
    platform::sendMessage(hostThread.host().window(), hostlink::IDRV_REGISTER_WM,
                          hostlink::windowNumber(window), 21);
    std::unique_lock lock(mutex);
    registered = true;
    changed.notify_all();
    // Blocks without dispatching, so a message sent to the window from another thread stays
    // unanswered until wake is set. The predicate covers a wake-up without cause and a notify that
    // came before the wait.
    changed.wait(lock, [&] { return wake; });
    lock.unlock();
    // Now it answers what waited for it.
    platform::pumpMessagesUntil([] { return false; }, 200ms);
    // A window has to be destroyed by the thread that created it, and before its class is
    // unregistered.
    platform::destroyWindow(window);
    platform::unregisterWindowClass("sessionTestSilentDriver", nullptr);
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return registered; });
  }
  std::ostringstream out;
  // Called directly, without whileDispatching, as no driver lives on this thread. The 2000 ms in
  // the reason are the sendTimeout of settingsFor.
  const auto result = session.run("health 21", out);
  EXPECT_EQ(result.outcome, Outcome::failed);
  EXPECT_EQ(result.reason, "no answer from the driver within 2000 ms");
  EXPECT_FALSE(session.hostResponsive());
  // While the host is still stuck in the first send, a further command fails too.
  EXPECT_EQ(session.run("health 21", out).outcome, Outcome::failed);
  {
    std::lock_guard lock(mutex);
    wake = true;
  }
  changed.notify_all();
  silent.join();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The host is freed some time after the driver answers, so this polls, and gives up after 10 s
  // so that a host that stays stuck fails the test and does not hang it.
  while (!session.hostResponsive() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(session.hostResponsive());
}

// A driver that connected before the session began is in its log once, from what the trace
// kept.
TEST(SessionLogTest, BeginsWithWhatTheTraceKept) {
  support::testing::OwnConfiguration configuration;
  platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
  platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
  platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
  host::HostThread hostThread{{12}};
  demo::DemoInfodriver demo([](const std::string&) {});
  ASSERT_FALSE(demo.driver().connect(12));
  // Copied before the session exists, so it holds exactly what the session can know only from the
  // trace's own store.
  const auto kept = hostThread.host().trace().entries();
  Session session(hostThread, {});
  std::ostringstream out;
  EXPECT_EQ(session.run("wait 1s trace ^received IDRV_REGISTER_VEK .*lParam=12$", out).outcome,
            Outcome::done)
      << out.str();
  const auto lines = session.log().since(0);
  // Equal sizes show that no kept entry was taken twice, once from the store and once as it
  // arrived.
  ASSERT_EQ(lines.size(), kept.size());
  for (std::size_t at = 0; at < kept.size(); ++at) EXPECT_EQ(lines[at].entry, kept[at]);
}

TEST(SessionHelpTest, ListsTheStepsWithTheCommands) {
  const auto help = sessionHelp();
  // The last usage belongs to a plain command, which shows that the steps are added to the command
  // help and do not replace it.
  for (const char* usage :
       {"wait <duration> driver <device>", "wait <duration> trace <pattern>",
        "wait <duration> message <pattern>", "expect answer <number>",
        "expect slot <device> <index> <value>", "expect quiet <duration> <pattern>",
        "sleep <duration>", "slot <wm|vek> <device> <index> <value>"}) {
    EXPECT_NE(help.find(usage), std::string::npos) << usage;
  }
}

}  // namespace
}  // namespace console
