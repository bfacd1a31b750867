// The example driver, built against the installed package, against the installed console in
// another process: slots, slot requests, client messages both ways, tx requests, the host's
// disconnect notice and the host's end, each judged by what the console and the driver print;
// then judged by the installed console's conformance suite. On Windows both run from a folder
// that holds only the package's bin/ and the programs.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "package_program.h"
#include "platform.h"

namespace {

using namespace std::chrono_literals;
using Parts = std::vector<std::string>;

using package::testing::PackageProgram;

// The programs the package test installed and built, by their paths.
std::string installed(const char* variable) {
  const char* path = std::getenv(variable);
  return path ? path : "";
}

bool holdsAll(const std::string& line, const Parts& parts) {
  for (const auto& part : parts) {
    if (line.find(part) == std::string::npos) return false;
  }
  return true;
}

// Every line a child prints, read on a thread of its own so that a wait can give up. Neither
// program prints an empty line, which is how the end of the output reads. The waits for one
// program share one budget, and the program must have ended by the end of its test: one that
// hangs, silent or not, fails its test with what it printed rather than holding it until CTest
// gives up on the whole.
class Lines {
 public:
  Lines(PackageProgram& process, std::string name,
        std::chrono::milliseconds endLimit = std::chrono::seconds(10))
      : process_(process), name_(std::move(name)), endLimit_(endLimit), reader_([this, &process] {
          for (std::string line; !(line = process.readLine()).empty();) {
            std::lock_guard lock(mutex_);
            all_.push_back(line);
            arrived_.notify_all();
          }
          std::lock_guard lock(mutex_);
          ended_ = true;
          arrived_.notify_all();
        }) {}
  // A program still running is killed: the reader then meets the end of its output.
  ~Lines() {
    if (!process_.endedWithin(endLimit_)) {
      ADD_FAILURE() << name_ << " had not ended " << endLimit_.count()
                    << " ms after its input was closed: killed it. It printed:\n"
                    << shown();
    }
    reader_.join();
  }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // Waits for a line with every part among those after the last line waited for.
  bool waitFor(const Parts& parts) {
    std::unique_lock lock(mutex_);
    bool found = false;
    arrived_.wait_until(lock, deadline_, [&] {
      for (; next_ < all_.size() && !found; ++next_) found = holdsAll(all_[next_], parts);
      return found || ended_;
    });
    return found;
  }
  bool anyHolds(const Parts& parts) {
    std::lock_guard lock(mutex_);
    for (const auto& line : all_) {
      if (holdsAll(line, parts)) return true;
    }
    return false;
  }
  bool waitForEnd() {
    std::unique_lock lock(mutex_);
    return arrived_.wait_until(lock, deadline_, [&] { return ended_; });
  }
  std::string shown() {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& line : all_) text += "  " + line + "\n";
    return text;
  }

 private:
  PackageProgram& process_;
  const std::string name_;
  const std::chrono::milliseconds endLimit_;
  // A whole session takes seconds; two programs' budgets and their ends stay within CTest's
  // time-out.
  const std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + 90s;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> all_;
  std::size_t next_ = 0;
  bool ended_ = false;
  std::thread reader_;  // last: it starts once the rest is made
};

// The driver's workstation, 7, to which the console's client-message lines are addressed: in
// the environment that the children inherit.
struct DriverWorkstation {
  DriverWorkstation() {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt-package-session"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("example"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
  }
};

class PackageSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(consolePath.empty() || driverPath.empty())
        << "ZELT_PACKAGE_CONSOLE and ZELT_PACKAGE_DRIVER name the programs";
  }

  const std::string consolePath = installed("ZELT_PACKAGE_CONSOLE");
  const std::string driverPath = installed("ZELT_PACKAGE_DRIVER");
  const DriverWorkstation workstation;
};

class ConsoleSessionTest : public PackageSessionTest {
 protected:
  // A client message from workstation 3 to the driver's workstation 7, by interface library.
  void sendToDriver(const std::string& text) {
    console.write("message vek 12 NS 12 7 '" + text + "' 3 h1 r1");
  }

  PackageProgram console{consolePath, "12"};
  Lines consoleLines{console, "console"};
};

TEST_F(ConsoleSessionTest, TheExampleDriverServesTheInstalledConsole) {
  ASSERT_TRUE(console.started());
  // What a driver of another device that finds no host is told to look at.
  EXPECT_TRUE(consoleLines.waitFor({"serving device 12;"})) << consoleLines.shown();
  PackageProgram driver(driverPath, "12 60");
  ASSERT_TRUE(driver.started());
  Lines driverLines(driver, "driver");
  const auto both = [&] {
    return "console:\n" + consoleLines.shown() + "driver:\n" + driverLines.shown();
  };

  EXPECT_TRUE(consoleLines.waitFor({"trace received IDRV_REGISTER_VEK", "lParam=12"})) << both();
  EXPECT_TRUE(consoleLines.waitFor({"trace received IDRV_GET_REDUNDANCY"})) << both();
  EXPECT_TRUE(consoleLines.waitFor({"trace received IDRV_SET_SLOT wParam=0x10 ", "\"idle\""}))
      << both();

  console.write("slot vek 12 4 on");
  EXPECT_TRUE(consoleLines.waitFor({"trace received IDRV_SET_SLOT wParam=0x4 ", "\"on\""}))
      << both();
  console.write("slot wm 12 5 on");
  sendToDriver("ping");
  EXPECT_TRUE(consoleLines.waitFor({"trace received IDRV_CLIENT_MESSAGE_OUT", "'pong' 3 h1 r1"}))
      << both();
  // The slot request came before the ping: by the pong it has been refused.
  EXPECT_FALSE(consoleLines.anyHolds({"IDRV_SET_SLOT wParam=0x5 ", "\"on\""})) << both();
  EXPECT_TRUE(driverLines.waitFor({"slot 5 'on' refused"})) << both();

  sendToDriver("publish 9 nine");
  EXPECT_TRUE(consoleLines.waitFor({"trace received IDRV_SET_SLOT wParam=0x9 ", "\"nine\""}))
      << both();
  sendToDriver("say hello there");
  EXPECT_TRUE(consoleLines.waitFor(
      {"trace received IDRV_CLIENT_MESSAGE_OUT", "NS 12 7 'hello there' 3 h1 r1"}))
      << both();

  console.write("request tx 12");
  EXPECT_TRUE(driverLines.waitFor({"redundancy tx"})) << both();
  sendToDriver("state");
  EXPECT_TRUE(consoleLines.waitFor({"IDRV_CLIENT_MESSAGE_OUT", "'state tx ok'"})) << both();
  sendToDriver("fail");
  sendToDriver("state");
  EXPECT_TRUE(consoleLines.waitFor({"IDRV_CLIENT_MESSAGE_OUT", "'state tx fail'"})) << both();
  console.write("request tx 12");
  EXPECT_TRUE(consoleLines.waitFor({"IDRV_REQUEST_TX answered 0"})) << both();

  // The disconnect notice ends nothing; the host's end does.
  console.write("disconnect 12");
  EXPECT_TRUE(driverLines.waitFor({"the host disconnected"})) << both();
  sendToDriver("say still here");
  EXPECT_TRUE(consoleLines.waitFor({"IDRV_CLIENT_MESSAGE_OUT", "'still here' 3 h1 r1"})) << both();
  console.write("quit");
  EXPECT_TRUE(consoleLines.waitForEnd()) << both();
  EXPECT_TRUE(driverLines.waitFor({"the host is gone"})) << both();
  EXPECT_TRUE(driverLines.waitForEnd()) << both();
}

// Every case of the suite runs and passes; the suite's last case ends the driver with "bye".
TEST_F(PackageSessionTest, TheInstalledConformanceSuitePassesTheExampleDriver) {
  PackageProgram console(consolePath, "conform --device 12");
  ASSERT_TRUE(console.started());
  Lines consoleLines(console, "console");
  ASSERT_TRUE(consoleLines.waitFor({"waiting for an infodriver of device 12"}))
      << consoleLines.shown();
  PackageProgram driver(driverPath, "12 60");
  ASSERT_TRUE(driver.started());
  Lines driverLines(driver, "driver");
  const auto both = [&] {
    return "console:\n" + consoleLines.shown() + "driver:\n" + driverLines.shown();
  };

  EXPECT_TRUE(consoleLines.waitFor({"the driver answers 'state': every case runs"})) << both();
  EXPECT_TRUE(consoleLines.waitFor({" passed, 0 failed, 0 skipped"})) << both();
  EXPECT_FALSE(consoleLines.anyHolds({"FAILED"})) << both();
  EXPECT_TRUE(consoleLines.waitForEnd()) << both();
  EXPECT_TRUE(driverLines.waitForEnd()) << both();
}

// A program that does not end is killed at the end of its test, which says so and shows what it
// printed, rather than waiting for it.
TEST_F(PackageSessionTest, AProgramThatDoesNotEndIsKilledAndFailsItsTest) {
  // No host serves device 13: the driver looks for one for a minute, whatever its input.
  PackageProgram driver(driverPath, "13 60");
  ASSERT_TRUE(driver.started());
  EXPECT_NONFATAL_FAILURE({ Lines lines(driver, "driver", 500ms); },
                          "driver had not ended 500 ms after its input was closed: killed it");
  EXPECT_TRUE(driver.endedWithin(0ms)) << "killed, it has ended";
  EXPECT_TRUE(driver.readLine().empty());
}

}  // namespace
