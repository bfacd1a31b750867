#include "ccCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace {

// Collects every line that reaches the debugger output channel while the test runs.
class DebugLines {
 public:
  DebugLines()
      : previous_(platform::setDebugOutputSink(
            [this](const std::string& line) { lines_.push_back(line); })) {}
  ~DebugLines() { platform::setDebugOutputSink(std::move(previous_)); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;

  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  std::vector<std::string> lines_;
  platform::DebugOutputSink previous_;
};

// The limits that no check reads are seen through a class of the kind the client is.
class InspectedCheck : public ccCheck {
 public:
  using ccCheck::ccCheck;
  using ccCheck::databaseLimit;
  using ccCheck::deviceLimit;
  using ccCheck::indexLimit;
  using ccCheck::sourceLimit;
  using ccCheck::stringLimit;
};

constexpr std::uint32_t largestUnsigned = 0xFFFFFFFF;
constexpr std::uint32_t minusOne = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t minusThree = static_cast<std::uint32_t>(-3);
constexpr std::uint32_t initialLimit = 0x7FFFFFFF;
// The expected line of a value that passes.
constexpr const char* valid = nullptr;

using Check = bool (ccCheck::*)(std::uint32_t) const;
using Setter = void (ccCheck::*)(std::uint32_t);

struct RangeCase {
  std::uint32_t value;
  std::optional<std::uint32_t> limit;  // the initial one when not given
  const char* expectedLine;
};

class CheckTest : public ::testing::Test {
 protected:
  // Runs each case on a client of its own, so that a limit set for one does not reach the next.
  void expectRanges(Check check, Setter setter, const std::vector<RangeCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE("value " + std::to_string(c.value) + " limit " +
                   (c.limit ? std::to_string(*c.limit) : std::string("initial")));
      ccCheck checker("ccInfodriver");
      if (c.limit) (checker.*setter)(*c.limit);
      EXPECT_EQ((checker.*check)(c.value), c.expectedLine != nullptr);
      expectWritten(c.expectedLine);
    }
  }

  void expectWritten(const char* expectedLine) {
    const auto expected =
        expectedLine ? std::vector<std::string>{expectedLine} : std::vector<std::string>{};
    EXPECT_EQ(lines_.take(), expected);
  }

  DebugLines lines_;
};

TEST_F(CheckTest, DeviceRange) {
  constexpr auto zero = "ccInfodriver: Device Number of out range (less than 1)\n";
  constexpr auto over = "ccInfodriver: Device Number of out range (> MAX_DEVICES)\n";
  expectRanges(&ccCheck::checkDevice, &ccCheck::setDeviceLimit,
               {
                   {0, {}, zero},
                   {1, {}, valid},
                   {initialLimit, {}, valid},
                   {initialLimit + 1, {}, over},
                   {minusOne, {}, over},
                   {0, 100, zero},
                   {1, 100, valid},
                   {100, 100, valid},
                   {101, 100, over},
                   {minusOne, 100, over},
                   // A host's -1, stored as it comes, admits everything but 0.
                   {minusOne, largestUnsigned, valid},
                   {0, largestUnsigned, zero},
               });
}

TEST_F(CheckTest, IndexRange) {
  constexpr auto zero = "ccInfodriver: Index Number of out range (less than 1)\n";
  constexpr auto over = "ccInfodriver: Index Number of out range (> MAX_SLOTS)\n";
  expectRanges(&ccCheck::checkIndex, &ccCheck::setIndexLimit,
               {
                   {0, {}, zero},
                   {1, {}, valid},
                   {initialLimit, {}, valid},
                   {initialLimit + 1, {}, over},
                   {minusOne, {}, over},
                   {0, 4096, zero},
                   {1, 4096, valid},
                   {4096, 4096, valid},
                   {4097, 4096, over},
                   {minusOne, 4096, over},
                   {minusOne, largestUnsigned, valid},
                   {initialLimit + 1, largestUnsigned, valid},
                   {0, largestUnsigned, zero},
               });
}

TEST_F(CheckTest, WorkstationRange) {
  // The range is fixed: no limit of the host moves it, so the setters play no part here.
  ccCheck checker("ccInfodriver");
  checker.setDeviceLimit(largestUnsigned);
  checker.setIndexLimit(largestUnsigned);
  const struct {
    std::uint32_t value;
    const char* expectedLine;
  } cases[] = {
      {0, "ccInfodriver: Workstation number invalid (< 1): 0\n"},
      {1, valid},
      {65535, valid},
      {65536, "ccInfodriver: Workstation number invalid (> MAX_WORKSTATIONS): 65536\n"},
      {minusThree, "ccInfodriver: Workstation number invalid (> MAX_WORKSTATIONS): -3\n"},
      {minusOne, "ccInfodriver: Workstation number invalid (> MAX_WORKSTATIONS): -1\n"},
      {initialLimit, "ccInfodriver: Workstation number invalid (> MAX_WORKSTATIONS): 2147483647\n"},
      // The longest line there can be: the message is not cut.
      {0x80000000, "ccInfodriver: Workstation number invalid (> MAX_WORKSTATIONS): -2147483648\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("workstation " + std::to_string(c.value));
    EXPECT_EQ(checker.checkWorkstation(c.value), c.expectedLine != nullptr);
    expectWritten(c.expectedLine);
  }
}

TEST_F(CheckTest, StringLength) {
  const ccCheck checker("ccInfodriver");
  const std::string atLimit(256, 'x');
  const std::string overLimit = std::string(299, 'y') + "end";
  const struct {
    std::string text;
    bool refused;
  } cases[] = {
      {"", false},
      {"a", false},
      {std::string(255, 'x'), false},
      {atLimit, true},
      {overLimit, true},
      // Blanks and high bytes count as bytes like any other, and come out unchanged.
      {std::string(128, ' ') + std::string(128, '\xE9'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.text.size()));
    EXPECT_EQ(checker.checkStringLength(c.text), c.refused);
    const auto line = "ccInfodriver: Note: string exceeds maximum: " + c.text + "\n";
    expectWritten(c.refused ? line.c_str() : valid);
  }
}

TEST_F(CheckTest, StartsWithTheInitialLimits) {
  const InspectedCheck checker("ccInfodriver");
  EXPECT_EQ(checker.deviceLimit, initialLimit);
  EXPECT_EQ(checker.indexLimit, initialLimit);
  EXPECT_EQ(checker.databaseLimit, 10u);
  EXPECT_EQ(checker.sourceLimit, initialLimit);
  EXPECT_EQ(checker.stringLimit, 256u);
}

TEST_F(CheckTest, SettersStoreEachLimitUnchanged) {
  const struct {
    Setter setter;
    std::uint32_t InspectedCheck::*limit;
  } limits[] = {
      {&ccCheck::setDeviceLimit, &InspectedCheck::deviceLimit},
      {&ccCheck::setIndexLimit, &InspectedCheck::indexLimit},
      {&ccCheck::setSourceLimit, &InspectedCheck::sourceLimit},
      {&ccCheck::setDatabaseLimit, &InspectedCheck::databaseLimit},
  };
  for (const auto value : {0u, 1u, 100u, largestUnsigned}) {
    for (const auto& limit : limits) {
      InspectedCheck checker("ccInfodriver");
      (checker.*limit.setter)(value);
      EXPECT_EQ(checker.*limit.limit, value);
    }
  }
  EXPECT_EQ(lines_.take(), std::vector<std::string>{}) << "setting a limit writes nothing";
}

TEST_F(CheckTest, LinesBeginWithTheNameGivenAtConstruction) {
  std::string name = "other component";
  const ccCheck checker(name);
  name = "changed afterwards";
  EXPECT_TRUE(checker.checkDevice(0));
  expectWritten("other component: Device Number of out range (less than 1)\n");
}

}  // namespace
