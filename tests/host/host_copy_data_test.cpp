// The host emulator on the copy-data route: it answers every copy-data message, stores what the
// slot messages carry, and wraps messages of its own for a client in both forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "copy_data_route.h"
#include "host_commands.h"
#include "host_emulator.h"
#include "host_libraries.h"
#include "host_messages.h"
#include "interface_import.h"
#include "test_window.h"

namespace host {
namespace {

using namespace hostlink;
using platform::LParam;
using platform::MessageId;
using platform::MessageResult;
using platform::WindowHandle;
using platform::WParam;
using platform::testing::OwnedWindow;
using Entries = std::vector<TraceEntry>;

// A client's window as far as the copy-data route and the interface library go: it unwraps
// what comes and keeps each message with its text (or its lParam for the value form).
class ClientWindow {
 public:
  ClientWindow()
      : window_([this](WindowHandle self, MessageId id, WParam wParam,
                       LParam lParam) -> std::optional<MessageResult> {
          if (id == platform::message::copyData) {
            const auto* record = reinterpret_cast<const platform::CopyDataRecord*>(lParam);
            valueForm = record && isValueForm(*record);
            copyDataReceive(self, reinterpret_cast<WindowHandle>(wParam & 0xFFFF), record);
            return 1;
          }
          if (id == IDRV_VEK_DELIVERY) return interfaceReceive(self, wParam, lParam);
          if (id < platform::message::user) return std::nullopt;
          const bool text = !valueForm && (id == IDRV_SLOT_REQUEST || id == IDRV_CLIENT_MESSAGE_IN);
          const auto shown = text ? std::string(reinterpret_cast<const char*>(lParam))
                                  : std::to_string(static_cast<std::uint32_t>(lParam));
          received.push_back(std::string(messageName(id)) + " " + std::to_string(wParam) + " " +
                             shown);
          valueForm = false;
          return 33;
        }) {}
  WindowHandle handle() const { return window_.handle(); }
  std::vector<std::string> received;

 private:
  bool valueForm = false;
  OwnedWindow window_;
};

int sendText(const ClientWindow& client, const HostEmulator& host, MessageId id, int wParam,
             char* block, int replyCapacity) {
  return copyDataSend(client.handle(), host.window(), id, wParam, block, replyCapacity);
}

TEST(HostCopyData, AnswersEveryMessageAndStoresTheSlots) {
  HostEmulator host({12});
  ClientWindow client;
  char value[textBlockSize] = "on air";
  EXPECT_EQ(sendText(client, host, IDRV_SET_SLOT, 0x8000 | 7, value, 0), 1);
  char other[textBlockSize] = "off air";
  EXPECT_EQ(sendText(client, host, IDRV_SET_SLOT_ONLY, 8, other, 0), 1);
  char readBack[textBlockSize] = {};
  EXPECT_EQ(sendText(client, host, IDRV_GET_SLOT, 7, readBack, 300), 1);
  EXPECT_STREQ(readBack, "on air");
  char line[textBlockSize] = "NS 12 7 'x' 3 h r";
  EXPECT_EQ(sendText(client, host, IDRV_CLIENT_MESSAGE_OUT, 0, line, 0), 1);
  EXPECT_EQ(host.slots().value(12, 7), "on air");
  EXPECT_EQ(host.slots().value(12, 8), "off air");
  EXPECT_EQ(host.trace().entries(),
            (Entries{{Direction::received, IDRV_SET_SLOT, 0x8007, 0, "on air"},
                     {Direction::sent, IDRV_COPYDATA_REPLY, 1, 0, "on air"},
                     {Direction::received, IDRV_SET_SLOT_ONLY, 8, 0, "off air"},
                     {Direction::sent, IDRV_COPYDATA_REPLY, 1, 0, "off air"},
                     {Direction::received, IDRV_GET_SLOT, 7, 0, ""},
                     {Direction::sent, IDRV_COPYDATA_REPLY, 1, 0, "on air"},
                     {Direction::received, IDRV_CLIENT_MESSAGE_OUT, 0, 0, "NS 12 7 'x' 3 h r"},
                     {Direction::sent, IDRV_COPYDATA_REPLY, 1, 0, "NS 12 7 'x' 3 h r"}}));
}

// A slot goes to the device that its sender's window registered (the lowest, when it registered
// several), else to the device of the host window it came to, here the main one's, the lowest
// served: followed through registrations made, moved to another window and taken back.
TEST(HostCopyData, StoresASlotForTheDeviceOfItsSender) {
  HostEmulator host({12, 13, 14});
  ClientWindow a;
  ClientWindow b;
  const auto registerWith = [&](const ClientWindow& client, int device) {
    platform::sendMessage(host.window(), IDRV_REGISTER_WM,
                          reinterpret_cast<WParam>(client.handle()), device);
  };
  const auto unregister = [&](int device) {
    platform::sendMessage(host.window(), IDRV_UNREGISTER, 0, device);
  };
  int slot = 0;
  const auto deviceThatStores = [&](const ClientWindow& client) {
    char value[textBlockSize] = "v";
    sendText(client, host, IDRV_SET_SLOT_ONLY, ++slot, value, 0);
    for (const int device : {12, 13, 14}) {
      if (host.slots().value(device, slot)) return device;
    }
    return 0;
  };
  EXPECT_EQ(deviceThatStores(a), 12) << "nothing registered: the lowest device served";
  registerWith(a, 13);
  registerWith(b, 14);
  EXPECT_EQ(deviceThatStores(a), 13);
  EXPECT_EQ(deviceThatStores(b), 14);
  registerWith(a, 12);
  EXPECT_EQ(deviceThatStores(a), 12) << "two devices of one window: the lower";
  unregister(12);
  EXPECT_EQ(deviceThatStores(a), 13);
  registerWith(a, 14);
  EXPECT_EQ(deviceThatStores(a), 13);
  EXPECT_EQ(deviceThatStores(b), 12) << "its device moved away: the host window's";
  unregister(13);
  EXPECT_EQ(deviceThatStores(a), 14);
  unregister(14);
  EXPECT_EQ(deviceThatStores(b), 12);
}

// A reader relies on a terminated text: a stored value as long as the reader's buffer comes
// back one shorter, on both routes.
TEST(HostCopyData, ASlotReadAlwaysEndsInANul) {
  HostEmulator host({12});
  ClientWindow client;
  host.slots().set(12, 1, std::string(600, 'v'));
  char block[textBlockSize + 1];
  std::memset(block, 'x', sizeof block);
  sendText(client, host, IDRV_GET_SLOT, 1, block, textBlockSize);
  EXPECT_EQ(std::strlen(block), textBlockSize - 1);
  char slotBuffer[300];
  std::memset(slotBuffer, 'x', sizeof slotBuffer);
  interfaceSend(host.window(), IDRV_GET_SLOT, 1, slotBuffer, 1, sizeof slotBuffer);
  EXPECT_EQ(std::strlen(slotBuffer), sizeof slotBuffer - 1);
}

// A slot value is its block's text up to the first NUL, within the block: a whole block is read
// where it came, a shorter one or none through the host's own copy, and the answer carries the
// same text back either way.
TEST(HostCopyData, StoresASlotValueUpToItsNulWhateverItsBlockHolds) {
  struct Case {
    const char* what;
    std::string bytes;  // what the record points at
    std::uint32_t size;
    bool noBytes;
    std::string stored;
  };
  const std::string afterNul = std::string("on air") + '\0' + std::string(505, 'g');
  const std::string full(textBlockSize, 'x');
  for (const auto& [what, bytes, size, noBytes, stored] : {
           Case{"a whole block, bytes after its NUL", afterNul, textBlockSize, false, "on air"},
           Case{"a whole block without a NUL", full, textBlockSize, false, full},
           Case{"a short block without a NUL", "abcdefgh", 8, false, "abcdefgh"},
           Case{"a whole block's size and no bytes", "", textBlockSize, true, ""},
           Case{"an empty block", "", 0, false, ""},
       }) {
    SCOPED_TRACE(what);
    HostEmulator host({12});
    ClientWindow client;
    std::string block = bytes;
    platform::CopyDataRecord record{copyDataWord(IDRV_SET_SLOT_ONLY, 4), size,
                                    noBytes ? nullptr : block.data()};
    const auto answersBefore = replyArea().answersStored;
    platform::sendMessage(host.window(), platform::message::copyData, windowNumber(client.handle()),
                          reinterpret_cast<LParam>(&record));
    EXPECT_EQ(host.slots().value(12, 4), stored);
    ASSERT_EQ(replyArea().answersStored, answersBefore + 1);
    EXPECT_EQ(replyArea().replyResult, 1);
    EXPECT_EQ(std::string(replyArea().replyText, strnlen(replyArea().replyText, textBlockSize)),
              stored);
    EXPECT_EQ(block, bytes) << "the host wrote into the block it was sent";
  }
}

TEST(HostCopyData, CanWithholdItsAnswers) {
  HostEmulator host({12}, Answers{.withholdCopyDataAnswers = true});
  ClientWindow client;
  char value[textBlockSize] = "unanswered";
  sendText(client, host, IDRV_SET_SLOT_ONLY, 3, value, 0);
  EXPECT_EQ(host.trace().entries(),
            (Entries{{Direction::received, IDRV_SET_SLOT_ONLY, 3, 0, "unanswered"}}));
  EXPECT_EQ(host.slots().value(12, 3), "unanswered");
}

TEST(HostCopyData, WrapsItsOwnMessagesInBothFormsAndHearsTheAnswers) {
  HostEmulator host({12});
  ClientWindow client;
  EXPECT_EQ(host.sendByCopyData(client.handle(), IDRV_SLOT_REQUEST, 70005, "take"),
            (CopyDataAnswer{33, "take"}));
  EXPECT_EQ(host.sendValueByCopyData(client.handle(), IDRV_REQUEST_TX, 1, 42),
            (CopyDataAnswer{33, ""}));
  EXPECT_EQ(client.received,
            (std::vector<std::string>{"IDRV_SLOT_REQUEST 4469 take", "IDRV_REQUEST_TX 1 42"}));
  EXPECT_EQ(host.trace().entries(),
            (Entries{{Direction::sent, IDRV_SLOT_REQUEST, 4469, 0, "take"},
                     {Direction::received, IDRV_COPYDATA_REPLY, 33, 0, "take"},
                     {Direction::sent, IDRV_REQUEST_TX, 1, 42, ""},
                     {Direction::received, IDRV_COPYDATA_REPLY, 33, 0, ""}}));
  // A window that is gone answers nothing.
  EXPECT_EQ(host.sendByCopyData(nullptr, IDRV_SLOT_REQUEST, 1, "lost"), std::nullopt);
}

TEST(HostCopyData, IgnoresRecordsOutsideTheProtocol) {
  HostEmulator host({12});
  ClientWindow client;
  char block[textBlockSize] = "x";
  // No answer comes, so the send gives the last answer this thread had.
  const auto previous = replyArea().replyResult;
  EXPECT_EQ(copyDataSend(client.handle(), host.window(), 0x0123, 0, block, 0), previous);
  EXPECT_EQ(host.trace().entries(), Entries{});
}

TEST(HostCommands, SendToAClientOnEveryRoute) {
  HostEmulator host({12});
  ClientWindow client;
  char window[32];
  std::snprintf(window, sizeof window, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(client.handle())));
  const std::string w = window;
  const auto decimal = "0" + std::to_string(reinterpret_cast<std::uintptr_t>(client.handle()));
  struct Case {
    std::string line;
    CommandResult result;
    std::string received;  // empty: nothing reaches the client
    std::string said;      // what came back, as the command prints it
  };
  for (const auto& c : {
           Case{"send copydata " + w + " IDRV_SLOT_REQUEST 5 hello world", CommandResult::applied,
                "IDRV_SLOT_REQUEST 5 hello world",
                "IDRV_COPYDATA_REPLY data word 33, text \"hello world\"\n"
                "IDRV_SLOT_REQUEST answered 33\n"},
           Case{
               "send copydata " + w + " 2121 0", CommandResult::applied,
               "IDRV_CLIENT_MESSAGE_IN 0 ",
               "IDRV_COPYDATA_REPLY data word 33, text \"\"\nIDRV_CLIENT_MESSAGE_IN answered 33\n"},
           Case{"send value " + w + " IDRV_SET_RX 0 0x2a", CommandResult::applied,
                "IDRV_SET_RX 0 42",
                "IDRV_COPYDATA_REPLY data word 33, text \"\"\nIDRV_SET_RX answered 33\n"},
           Case{"send interface " + w + " IDRV_CLIENT_MESSAGE_IN 70000 NS 1 2 'x' 3 h r",
                CommandResult::applied, "IDRV_CLIENT_MESSAGE_IN 70000 NS 1 2 'x' 3 h r",
                "IDRV_VEK_DELIVERY answered 0x10021, the interface library's answer to this "
                "delivery (mark 1)\nIDRV_CLIENT_MESSAGE_IN answered 33\n"},
           Case{"send direct " + w + " IDRV_QUERY_DRIVER_OK 0 16", CommandResult::applied,
                "IDRV_QUERY_DRIVER_OK 0 16", "IDRV_QUERY_DRIVER_OK answered 33\n"},
           Case{"send direct 0x0 0x0c00 1 2", CommandResult::applied, "", "0x0c00 answered 0\n"},
           Case{"send post " + w + " IDRV_QUERY_DRIVER_OK 3 16", CommandResult::applied,
                "IDRV_QUERY_DRIVER_OK 3 16", "IDRV_QUERY_DRIVER_OK posted\n"},
           Case{"send copydata 0x0 IDRV_SLOT_REQUEST 5 lost", CommandResult::applied, "",
                "no IDRV_COPYDATA_REPLY came: the driver did not answer IDRV_SLOT_REQUEST\n"},
           Case{"record " + w + " IDRV_SLOT_REQUEST 6 3 abcdef", CommandResult::applied,
                "IDRV_SLOT_REQUEST 6 abc",
                "IDRV_COPYDATA_REPLY data word 33, text \"abc\"\nIDRV_SLOT_REQUEST answered 33\n"},
           // Numbers as people type them: a leading 0 is decimal, never octal.
           Case{"send direct " + decimal + " 02181 010 0x10", CommandResult::applied,
                "IDRV_QUERY_DRIVER_OK 10 16", "IDRV_QUERY_DRIVER_OK answered 33\n"},
           Case{"send direct " + w + " IDRV_QUERY_DRIVER_OK 09 -1", CommandResult::applied,
                "IDRV_QUERY_DRIVER_OK 9 4294967295", "IDRV_QUERY_DRIVER_OK answered 33\n"},
           Case{"send post " + w + " IDRV_SET_RX 0", CommandResult::rejected, "", ""},
           Case{"send direct " + w + " IDRV_SET_RX 0", CommandResult::rejected, "", ""},
           Case{"send value " + w + " IDRV_SET_RX 0 lots", CommandResult::rejected, "", ""},
           Case{"send carrier " + w + " IDRV_SET_RX 0 1", CommandResult::rejected, "", ""},
           Case{"send copydata " + w + " IDRV_NOTHING 0 x", CommandResult::rejected, "", ""},
           Case{"send copydata nowhere IDRV_SET_RX 0 x", CommandResult::rejected, "", ""},
           Case{"record " + w + " IDRV_SLOT_REQUEST 6", CommandResult::rejected, "", ""},
       }) {
    SCOPED_TRACE(c.line);
    client.received.clear();
    std::ostringstream said;
    EXPECT_EQ(applyCommand(host, c.line, said).result, c.result);
    EXPECT_EQ(said.str(), c.said);
    // A posted message arrives when the thread dispatches it.
    platform::Message posted;
    while (platform::peekMessage(posted, true)) platform::dispatchMessage(posted);
    EXPECT_EQ(client.received, c.received.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.received});
  }
}

}  // namespace
}  // namespace host
