#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "test_window.h"

namespace platform::testing {
namespace {

TEST(DebugOutput, TheSinkReceivesEveryLineWholeFromEveryThread) {
  std::mutex mutex;
  std::vector<std::string> lines;
  setDebugOutputSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  std::set<std::string> written;
  std::vector<std::thread> writers;
  for (int thread = 0; thread < 4; ++thread) {
    for (int line = 0; line < 200; ++line) {
      written.insert("writer " + std::to_string(thread) + " line " + std::to_string(line) +
                     " with a tail long enough to be torn if it were split\n");
    }
    writers.emplace_back([thread] {
      for (int line = 0; line < 200; ++line) {
        const auto text = "writer " + std::to_string(thread) + " line " + std::to_string(line) +
                          " with a tail long enough to be torn if it were split\n";
        outputDebugString(text.c_str());
      }
    });
  }
  for (auto& writer : writers) writer.join();
  setDebugOutputSink(nullptr);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), written);
  EXPECT_EQ(lines.size(), written.size());
}

TEST(DebugOutput, ReplacingTheSinkReturnsThePreviousOne) {
  std::string first, second;
  setDebugOutputSink([&](const std::string& line) { first += line; });
  auto previous = setDebugOutputSink([&](const std::string& line) { second += line; });
  outputDebugString("to the second");
  ASSERT_TRUE(previous);
  previous("to the first");
  setDebugOutputSink(nullptr);
  EXPECT_EQ(first, "to the first");
  EXPECT_EQ(second, "to the second");
}

TEST(MessageBox, ACaptureReceivesTextAndCaption) {
  std::vector<std::pair<std::string, std::string>> boxes;
  setMessageBoxCapture([&](const std::string& text, const std::string& caption) {
    boxes.emplace_back(text, caption);
  });
  messageBox("Something went wrong", "Caption");
  setMessageBoxCapture(nullptr);
  EXPECT_EQ(
      boxes,
      (std::vector<std::pair<std::string, std::string>>{{"Something went wrong", "Caption"}}));
}

TEST(WindowCreation, CanBeMadeToFailAndRecovers) {
  ASSERT_NE(testWindowClass(), nullptr);
  failWindowCreation(true);
  const auto refused = createWindow(testWindowClass(), WindowKind::messageOnly, nullptr);
  failWindowCreation(false);
  EXPECT_EQ(refused, nullptr);
  OwnedWindow window(nullptr);
  EXPECT_TRUE(isWindow(window.handle()));
}

}  // namespace
}  // namespace platform::testing
