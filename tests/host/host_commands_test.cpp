#include "host_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host_messages.h"
#include "test_window.h"

namespace host {
namespace {

// The requests go to the client that registered for the device, and only to one that did.
TEST(HostCommands, RequestARegisteredClientsRedundancyState) {
  HostEmulator host({12});
  std::vector<platform::MessageId> received;
  platform::testing::OwnedWindow client(
      [&](platform::WindowHandle, platform::MessageId id, platform::WParam,
          platform::LParam) -> std::optional<platform::MessageResult> {
        if (id >= platform::message::user) received.push_back(id);
        return std::nullopt;
      });
  struct Case {
    const char* line;
    CommandResult result;
  };
  std::ostringstream said;
  EXPECT_EQ(applyCommand(host, "request tx 12", said), CommandResult::rejected)
      << "nobody registered";
  platform::sendMessage(host.window(), hostlink::IDRV_REGISTER_VEK,
                        hostlink::windowNumber(client.handle()), 12);
  for (const auto& [line, result] : {Case{"request tx 12", CommandResult::applied},
                                     Case{"request rx 12", CommandResult::applied},
                                     Case{"request tx 13", CommandResult::rejected},
                                     Case{"request master 12", CommandResult::rejected},
                                     Case{"request rx", CommandResult::rejected}}) {
    EXPECT_EQ(applyCommand(host, line, said), result) << line;
  }
  EXPECT_EQ(received,
            (std::vector<platform::MessageId>{hostlink::IDRV_REQUEST_TX, hostlink::IDRV_SET_RX}));
}

TEST(HostCommands, SetAnswersAndRejectWhatTheyDoNotKnow) {
  struct Case {
    const char* line;
    CommandResult result;
  };
  HostEmulator host({1});
  std::ostringstream said;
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
    EXPECT_EQ(applyCommand(host, line, said), result) << line;
  }
  const auto answers = host.answers();
  EXPECT_EQ(answers.maxDevices, 100);
  EXPECT_EQ(answers.maxIndexes, -1);
  EXPECT_EQ(answers.redundancy, 3);
  EXPECT_EQ(answers.slotReadLength, 300);
  EXPECT_TRUE(answers.announceWindowOnRegister);
  EXPECT_FALSE(answers.closeWhenAsked);
  EXPECT_EQ(said.str(), "");
}

}  // namespace
}  // namespace host
