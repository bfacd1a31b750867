// Record and replay in-process: the kept recording of the demo replays as recorded against
// the demo's infodriver, a driver that behaves otherwise is caught at the steps it changes,
// and what the recorder writes replays as it was recorded.
#include "replay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "demo_infodriver.h"
#include "dispatching.h"
#include "host_messages.h"
#include "host_thread.h"
#include "own_configuration.h"
#include "recording.h"

namespace console {
namespace {

using namespace ZeltInfodriverLibrary;

// Checks replay from both ends: a stored recording is run again against a live driver, and a
// freshly written one is read back and replayed. The driver belongs to the test's own thread, so
// commands run on a side thread while this one dispatches for it. The session hands its trace
// entries to the observer, which the replay is given, and to the recorder while there is one. A
// driver has to be connected before the replay starts. A recording that does not parse fails the
// test with the parser's reason, and the std::get that follows then throws and ends it.
Recording keptRecording() {
  std::ifstream file(ZELT_RECORDINGS "/demo.rec");
  auto parsed = parseRecording(file);
  if (auto* why = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *why;
  return std::get<Recording>(std::move(parsed));
}

// A driver that publishes every request's value in capitals and answers no client message.
class ShoutingDriver {
 public:
  // The handler captures this, so the object has to stay where it was built, which emplace in the
  // fixture's optional sees to.
  ShoutingDriver() {
    driver.add_SlotRequestEvent(
        {[this](std::uint32_t, std::uint32_t index, const std::u16string& v) {
          std::u16string loud = v;
          // Letters a to z alone are changed: u'r' is 114 and becomes 82, u'R', while digits,
          // blanks and accented letters pass as they are.
          for (auto& c : loud) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
          driver.setSlot(index, loud);
        }});
  }
  ~ShoutingDriver() { driver.Dispose(); }
  ZeltInfodriver driver;
};

class ReplayTest : public ::testing::Test {
 protected:
  // The members below are built before this body runs, so these variables are in place for the
  // drivers that the tests create later, not for the host and the session.
  ReplayTest() {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    platform::setDebugOutputSink([](const std::string&) {});
  }
  // The drivers are ended here and not left to member destruction, which would come after the
  // debug sink is taken away.
  ~ReplayTest() override {
    demo.reset();
    shouting.reset();
    platform::setDebugOutputSink(nullptr);
  }
  // The replay blocks until its steps are through, so it runs on the side thread; on this one the
  // driver would get no chance to take up its messages.
  ReplayReport replayHere(const Recording& recording) {
    return testing::whileDispatching([&] {
      return replay(recording, hostThread.host(), observer, runner,
                    ReplayOptions{std::chrono::milliseconds(2000), std::chrono::milliseconds(500)});
    });
  }
  static std::string printed(const ReplayReport& report) {
    std::ostringstream out;
    printReport(report, out);
    return out.str();
  }

  support::testing::OwnConfiguration configuration;
  host::HostThread hostThread{{12}};
  ReplayObserver observer;
  // Empty except in the test that records. It stands above session, like observer, because the
  // session's callback reaches both: they are built before it and destroyed after it.
  std::optional<Recorder> recorder;
  // The drivers live on this thread, which dispatches while a line runs on a side thread
  // (whileDispatching), and goes on a little after each command for the work it queued.
  SessionSettings sessionSettings() {
    SessionSettings settings;
    settings.afterCommand = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    settings.traceEntry = [this](const host::TraceEntry& entry) {
      observer.traceAdded(entry);
      if (recorder) recorder->traceAdded(entry);
    };
    return settings;
  }
  Session session{hostThread, sessionSettings()};
  // Built without listeners; the recording test makes a runner of its own that also tells the
  // recorder about the commands.
  CommandRunner runner = makeCommandRunner(session, {});
  std::optional<demo::DemoInfodriver> demo;
  std::optional<ShoutingDriver> shouting;
};

TEST_F(ReplayTest, TheDemoReplaysAsRecorded) {
  demo.emplace([](const std::string&) {});
  ASSERT_FALSE(demo->driver().connect(12));
  const auto report = replayHere(keptRecording());
  EXPECT_TRUE(report.passed()) << printed(report);
  // This 12 counts the recording's steps; the 12 given to connect is the device.
  EXPECT_EQ(report.steps.size(), 12u);
  EXPECT_NE(printed(report).find("replay: every step as recorded"), std::string::npos);
}

TEST_F(ReplayTest, ADriverThatAnswersOtherwiseIsCaughtWhereItDiffers) {
  shouting.emplace();
  ASSERT_FALSE(shouting->driver.connect(12));
  const auto report = replayHere(keptRecording());
  EXPECT_FALSE(report.passed());
  std::vector<std::string> differing;
  for (const auto& step : report.steps) {
    if (!step.matches()) differing.push_back(step.command);
  }
  // The two slot requests come back in capitals and the client message gets no reply. The listing
  // of the slots differs along with them, though it requests nothing new.
  EXPECT_EQ(differing,
            (std::vector<std::string>{"slot vek 12 4 requested", "slot wm 12 5 by copy-data",
                                      "slots 12 1 10", "message vek 12 NS 12 7 'hello' 3 h1 r1"}));
  const auto text = printed(report);
  // Both lines agree in id, parameters and index, so the text alone makes the step differ.
  EXPECT_NE(text.find("step 2 differs: slot vek 12 4 requested\n"
                      "  expected received IDRV_SET_SLOT wParam=0x4 lParam=0 index=4 "
                      "text=\"requested\"\n"
                      "  observed received IDRV_SET_SLOT wParam=0x4 lParam=0 index=4 "
                      "text=\"REQUESTED\"\n"),
            std::string::npos)
      << text;
  // The reply never comes, so the comparison finds the next observed line, the answer to the
  // incoming message, where the reply was expected.
  EXPECT_NE(text.find("  expected received IDRV_CLIENT_MESSAGE_OUT wParam=0x0 lParam=0 text=\"NS "
                      "12 7 'got hello' 3 h1 r1\"\n  observed answer IDRV_CLIENT_MESSAGE_IN "
                      "answered 1: queued for the driver, which takes it up when its thread "
                      "dispatches\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("replay: 4 of 12 steps differ"), std::string::npos) << text;
}

TEST_F(ReplayTest, NoDriverIsAReplayThatCannotRun) {
  // Called directly and not through replayHere, since no driver lives on this thread and nothing
  // has to be dispatched.
  const auto report =
      replay(keptRecording(), hostThread.host(), observer, runner,
             ReplayOptions{std::chrono::milliseconds(100), std::chrono::milliseconds(100)});
  EXPECT_FALSE(report.passed());
  EXPECT_EQ(printed(report), "replay: cannot run: no driver registered for device 12\n");
}

TEST_F(ReplayTest, WhatTheRecorderWritesReplaysAsRecorded) {
  std::ostringstream written;
  // In place before the driver connects, so that the registration becomes the first event, as
  // checked below.
  recorder.emplace(written);
  demo.emplace([](const std::string&) {});
  ASSERT_FALSE(demo->driver().connect(12));
  const auto recording = makeCommandRunner(session, {&*recorder});
  for (const char* line :
       {"slot wm 12 7 seven", "health 12", "message wm 12 NS 12 7 'hi' 3 h r", "request tx 12"}) {
    testing::whileDispatching([&] { return recording(line); });
  }
  recorder->finish();
  // The recorder goes before the driver does, so the driver's leaving is not written. The runner
  // made above holds a pointer to it and must not be used from here on.
  recorder.reset();
  demo.reset();

  std::istringstream in(written.str());
  auto parsed = parseRecording(in);
  ASSERT_TRUE(std::holds_alternative<Recording>(parsed)) << std::get<std::string>(parsed);
  const auto& events = std::get<Recording>(parsed).events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().entry.id, hostlink::IDRV_REGISTER_VEK);
  EXPECT_EQ(events.back().kind, RecordedEvent::Kind::end);
  // Equal times are allowed, as several events can fall into the same millisecond.
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_LE(events[i - 1].timeMs, events[i].timeMs) << "in the order they happened";
  }
  // The result is dropped on purpose: what the recording run left with the observer must not count
  // as part of the replay.
  observer.take();

  demo.emplace([](const std::string&) {});
  ASSERT_FALSE(demo->driver().connect(12));
  const auto report = replayHere(std::get<Recording>(parsed));
  EXPECT_TRUE(report.passed()) << printed(report) << written.str();
  // One more than the four lines run above, so the steps are not simply the typed lines.
  EXPECT_EQ(report.steps.size(), 5u);
}

}  // namespace
}  // namespace console
