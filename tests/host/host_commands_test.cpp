#include "host_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>

#include "command_words.h"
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
        if (id < platform::message::user) return std::nullopt;
        received.push_back(id);
        return id == hostlink::IDRV_REQUEST_TX ? 1 : 0;
      });
  struct Case {
    const char* line;
    CommandResult result;
  };
  std::ostringstream said;
  EXPECT_EQ(applyCommand(host, "request tx 12", said).result, CommandResult::rejected)
      << "nobody registered";
  platform::sendMessage(host.window(), hostlink::IDRV_REGISTER_VEK,
                        hostlink::windowNumber(client.handle()), 12);
  for (const auto& [line, result] : {Case{"request tx 12", CommandResult::applied},
                                     Case{"request rx 12", CommandResult::applied},
                                     Case{"request tx 13", CommandResult::rejected},
                                     Case{"request master 12", CommandResult::rejected},
                                     Case{"request rx", CommandResult::rejected}}) {
    EXPECT_EQ(applyCommand(host, line, said).result, result) << line;
  }
  EXPECT_EQ(received,
            (std::vector<platform::MessageId>{hostlink::IDRV_REQUEST_TX, hostlink::IDRV_SET_RX}));
  EXPECT_EQ(said.str(),
            "IDRV_REQUEST_TX answered 1: obeyed, the driver is tx\n"
            "IDRV_SET_RX answered 0: the driver is rx (it always answers 0)\n");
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
    EXPECT_EQ(applyCommand(host, line, said).result, result) << line;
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

// A person typing at the host learns from each refusal what to change, and nothing reaches a
// driver meanwhile.
TEST(HostCommands, EveryRejectedLineSaysWhy) {
  HostEmulator host({12, 13});
  int received = 0;
  platform::testing::OwnedWindow client(
      [&](platform::WindowHandle, platform::MessageId id, platform::WParam,
          platform::LParam) -> std::optional<platform::MessageResult> {
        if (id >= platform::message::user || id == platform::message::copyData) ++received;
        return std::nullopt;
      });
  platform::sendMessage(host.window(), hostlink::IDRV_REGISTER_VEK,
                        hostlink::windowNumber(client.handle()), 12);
  char window[32];
  std::snprintf(window, sizeof window, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(client.handle())));
  const std::string w = window;
  std::ostringstream said;
  struct Case {
    std::string line;
    std::string reason;
  };
  for (const auto& [line, reason] : {
           Case{"", "missing command"},
           Case{"frob 12", "unknown command \"frob\" (try \"help\")"},
           Case{"quit now", "unexpected \"now\" at the end"},
           Case{"help me", "unexpected \"me\" at the end"},
           Case{"set", "missing answer"},
           Case{"set maxSlots 5",
                "no answer named \"maxSlots\" (answers: maxDatabases, maxDevices, maxIndexes, "
                "maxSources, redundancy, redundancyMaster, slotReadLength, "
                "announceWindowOnRegister, closeWhenAsked)"},
           Case{"set maxDevices", "missing number"},
           Case{"set maxDevices lots", "\"lots\" is not a number"},
           Case{"set maxDevices 5 6", "unexpected \"6\" at the end"},
           Case{"set maxDevices 99999999999999999999", "\"99999999999999999999\" is not a number"},
           Case{"set maxIndexes 2147483648",
                "number 2147483648 is out of range (-2147483648 to 2147483647)"},
           Case{"set closeWhenAsked 2", "closeWhenAsked 2 is out of range (0 to 1)"},
           Case{"request", "missing state"},
           Case{"request master 12", "state must be tx or rx, not \"master\""},
           Case{"request rx", "missing device number"},
           Case{"request tx twelve", "\"twelve\" is not a device number"},
           Case{"request tx 0", "device number 0 is out of range (1 to 2147483647)"},
           // Cut to 32 bits it would be 12.
           Case{"request tx 4294967308",
                "device number 4294967308 is out of range (1 to 2147483647)"},
           Case{"request tx 9", "device 9 is not served here (serving 12, 13)"},
           Case{"request tx 13", "no infodriver registered for device 13"},
           Case{"request tx 12 now", "unexpected \"now\" at the end"},
           Case{"send", "missing route"},
           Case{"send carrier " + w + " IDRV_SET_RX 0 1",
                "route must be copydata, value, interface, direct or post, not \"carrier\""},
           Case{"send copydata", "missing window"},
           Case{"send copydata nowhere IDRV_SET_RX 0 x", "\"nowhere\" is not a window handle"},
           Case{"send copydata " + w, "missing message"},
           Case{"send copydata " + w + " IDRV_NOTHING 0 x",
                "\"IDRV_NOTHING\" is neither a message of the protocol nor a number"},
           Case{"send copydata " + w + " IDRV_SET_RX", "missing wParam"},
           Case{"send copydata " + w + " IDRV_SET_RX five", "\"five\" is not a wParam"},
           Case{"send direct " + w + " IDRV_SET_RX 0", "missing lParam"},
           Case{"send post " + w + " IDRV_SET_RX 0 soon", "\"soon\" is not a lParam"},
           Case{"send value " + w + " IDRV_SET_RX 0 lots", "\"lots\" is not a value"},
           Case{"record " + w + " IDRV_SLOT_REQUEST 6", "missing size"},
           Case{"record " + w + " IDRV_SLOT_REQUEST 6 1048577 x",
                "size 1048577 is out of range (0 to 1048576)"},
           // Once a record the host could not even make.
           Case{"record " + w + " IDRV_SLOT_REQUEST 6 0xffffffffffffffff",
                "size 18446744073709551615 is out of range (0 to 1048576)"},
       }) {
    EXPECT_EQ(applyCommand(host, line, said), (CommandOutcome{CommandResult::rejected, reason}))
        << line;
  }
  EXPECT_EQ(said.str(), "");
  platform::Message posted;
  while (platform::peekMessage(posted, true)) platform::dispatchMessage(posted);
  EXPECT_EQ(received, 0);
}

// Every number of a command line is read one way: decimal, a leading 0 among them, or
// hexadecimal after 0x; a number that is not whole, or has no digits, is none.
TEST(CommandNumbers, ReadDecimalAndHexadecimalAsTyped) {
  constexpr auto none = std::nullopt;
  struct Case {
    const char* word;
    std::optional<long long> number;
    std::optional<unsigned long long> bits;
  };
  for (const auto& [word, number, bits] : {
           Case{"10", 10, 10},
           Case{"010", 10, 10},
           Case{"08", 8, 8},
           Case{"0", 0, 0},
           Case{"00", 0, 0},
           Case{"0x10", 16, 16},
           Case{"0X1f", 31, 31},
           Case{"0x010", 16, 16},
           Case{"-010", -10, 0xFFFFFFFFFFFFFFF6ULL},
           Case{"-0x10", -16, 0xFFFFFFFFFFFFFFF0ULL},
           Case{"-1", -1, 0xFFFFFFFFFFFFFFFFULL},
           Case{"9223372036854775807", 9223372036854775807LL, 9223372036854775807ULL},
           Case{"-9223372036854775808", LLONG_MIN, 0x8000000000000000ULL},
           Case{"0xffffffffffffffff", none, 0xFFFFFFFFFFFFFFFFULL},
           Case{"18446744073709551616", none, none},
           Case{"-9223372036854775809", none, none},
           Case{"", none, none},
           Case{"-", none, none},
           Case{"0x", none, none},
           Case{"+5", none, none},
           Case{" 5", none, none},
           Case{"5 ", none, none},
           Case{"1e3", none, none},
           Case{"0x-1", none, none},
           Case{"--1", none, none},
           Case{"0b1", none, none},
           Case{"12ab", none, none},
       }) {
    EXPECT_EQ(numberIn(word), number) << '"' << word << '"';
    EXPECT_EQ(bitsIn(word), bits) << '"' << word << '"';
  }
}

TEST(HostCommands, HelpListsEveryCommandWithItsArguments) {
  HostEmulator host({1});
  std::ostringstream said;
  EXPECT_EQ(applyCommand(host, "help", said), CommandOutcome{CommandResult::help});
  const auto list = commandList();
  for (const char* usage :
       {"set <answer> <number>", "request <tx|rx> <device>",
        "send <copydata|value|interface|direct|post> <window> <message> <wParam>",
        "record <window> <message> <wParam> <size> [text]", "help", "quit",
        "rejected <line>: <reason>"}) {
    EXPECT_NE(list.find(usage), std::string::npos) << usage;
  }
}

}  // namespace
}  // namespace host
