#include "host_commands.h"

#include <gtest/gtest.h>

#include "host_messages.h"

namespace host {
namespace {

TEST(HostCommands, SetAnswersAndRejectWhatTheyDoNotKnow) {
  struct Case {
    const char* line;
    CommandResult result;
  };
  HostEmulator host({1});
  for (const auto& [line, result] : {
           Case{"set maxDevices 100", CommandResult::applied},
           Case{"set maxIndexes -1", CommandResult::applied},
           Case{"set redundancy 3", CommandResult::applied},
           Case{"set slotReadLength 300", CommandResult::applied},
           Case{"set announceWindowOnRegister 1", CommandResult::applied},
           Case{"set maxSlots 5", CommandResult::rejected},
           Case{"set maxDevices", CommandResult::rejected},
           Case{"set maxDevices 5 6", CommandResult::rejected},
           Case{"set maxDevices lots", CommandResult::rejected},
           Case{"", CommandResult::rejected},
           Case{"quit now", CommandResult::rejected},
           Case{"quit", CommandResult::quit},
       }) {
    EXPECT_EQ(applyCommand(host, line), result) << line;
  }
  const auto answers = host.answers();
  EXPECT_EQ(answers.maxDevices, 100);
  EXPECT_EQ(answers.maxIndexes, -1);
  EXPECT_EQ(answers.redundancy, 3);
  EXPECT_EQ(answers.slotReadLength, 300);
  EXPECT_TRUE(answers.announceWindowOnRegister);
  EXPECT_FALSE(answers.closeWhenAsked);
}

}  // namespace
}  // namespace host
