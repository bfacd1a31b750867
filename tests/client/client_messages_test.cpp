// Client messages both ways: the line a client sends, and which received lines it accepts, with
// exactly the diagnostic lines the checks write.
#include <gtest/gtest.h>

#include "client_fixture.h"
#include "host_messages.h"

namespace client::testing {
namespace {

using namespace hostlink;
using Events = std::vector<std::string>;
using Line = ccInfodriver::ClientMessageLine;

std::string diagnostic(const std::string& message) { return "ccInfodriver: " + message + "\n"; }

class ClientMessagesTest : public ClientTest {
 protected:
  // The lines the host has received, in order.
  std::vector<std::string> linesReceived() const {
    std::vector<std::string> lines;
    for (const auto& entry : host.trace().entries()) {
      if (entry.direction == host::Direction::received && entry.id == IDRV_CLIENT_MESSAGE_OUT) {
        lines.push_back(entry.text);
      }
    }
    return lines;
  }

  host::HostEmulator host{{12, 13}};
};

TEST_F(ClientMessagesTest, SendsTheLineOrRefusesWithOneDiagnostic) {
  const std::string longest(255, 'm');
  const std::string tooLong(256, 'm');
  const std::string wideClient(512 - std::string("NS 12 7 '' 3  r").size() - 1, 'c');
  const std::string widerClient = wideClient + "c";
  struct Case {
    const char* name;
    int workstation;
    int device;
    const char* message;
    const char* client;
    const char* reference;
    std::string sent;  // empty: nothing is sent
    Events diagnostics;
  };
  const Case cases[] = {
      {"the example", 3, 12, "hello world", "h1", "r1", "NS 12 7 'hello world' 3 h1 r1", {}},
      {"an apostrophe, unchanged", 3, 12, "it's", "h1", "r1", "NS 12 7 'it's' 3 h1 r1", {}},
      {"255 characters", 3, 12, longest.c_str(), "h", "r", "NS 12 7 '" + longest + "' 3 h r", {}},
      {"texts that are not there", 3, 12, nullptr, nullptr, nullptr, "NS 12 7 '' 3  ", {}},
      {"another device's line", 65535, 13, "x", "h", "r", "NS 13 7 'x' 65535 h r", {}},
      {"a line of 511 characters",
       3,
       12,
       "",
       wideClient.c_str(),
       "r",
       "NS 12 7 '' 3 " + wideClient + " r",
       {}},
      {"workstation 0",
       0,
       12,
       "x",
       "h",
       "r",
       "",
       {diagnostic("Workstation number invalid (< 1): 0")}},
      {"workstation above the range",
       65536,
       12,
       "x",
       "h",
       "r",
       "",
       {diagnostic("Workstation number invalid (> MAX_WORKSTATIONS): 65536")}},
      {"workstation first, then the device",
       -3,
       0,
       tooLong.c_str(),
       "h",
       "r",
       "",
       {diagnostic("Workstation number invalid (> MAX_WORKSTATIONS): -3")}},
      {"device 0",
       3,
       0,
       "x",
       "h",
       "r",
       "",
       {diagnostic("Device Number of out range (less than 1)")}},
      {"256 characters",
       3,
       12,
       tooLong.c_str(),
       "h",
       "r",
       "",
       {diagnostic("Note: string exceeds maximum: " + tooLong)}},
      {"a line of 512 characters",
       3,
       12,
       "",
       widerClient.c_str(),
       "r",
       "",
       {diagnostic("Client message line exceeds 511 characters")}},
  };
  for (const auto ipc : {cc::ipcType::wm, cc::ipcType::vek}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ipc == cc::ipcType::wm ? " (wm)" : " (vek)"));
      InspectableClient client(&callback, "ccInfodriver");
      ASSERT_FALSE(client.connect(12, ipc, 0));
      host.trace().clear();
      debugLines.clear();
      client.clientMessage(c.workstation, c.device, c.message, c.client, c.reference);
      EXPECT_EQ(linesReceived(), c.sent.empty() ? Events{} : Events{c.sent});
      EXPECT_EQ(debugLines.events(), c.diagnostics);
      EXPECT_EQ(ccInfodriverInspector::txCount(client), c.sent.empty() ? 0u : 1u);
    }
  }
}

TEST_F(ClientMessagesTest, WithoutARouteNothingIsSentButTheMessageIsCounted) {
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::none, 0));
  host.trace().clear();
  client.clientMessage(3, 12, "hello", "h", "r");
  EXPECT_EQ(linesReceived(), Events{});
  EXPECT_EQ(ccInfodriverInspector::txCount(client), 1u);
}

TEST_F(ClientMessagesTest, TheHostHearsTheLineAsItsOwnLengthPlusOne) {
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::vek, 0));
  host.trace().clear();
  client.clientMessage(3, 12, "hello world", "h1", "r1");
  const auto entries = host.trace().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (host::TraceEntry{host::Direction::received, IDRV_CLIENT_MESSAGE_OUT, 0, 0,
                                          "NS 12 7 'hello world' 3 h1 r1"}));
}

TEST_F(ClientMessagesTest, AcceptsOnlyLinesForItsDeviceAndWorkstation) {
  const std::string longest(255, 'm');
  const std::string tooLong(256, 'm');
  struct Case {
    const char* name;
    const char* line;
    std::optional<Line> accepted;
    Events diagnostics;
  };
  const auto tooLongLine = [&](int field) {
    std::string words[] = {"m", "h", "r"};
    words[field] = tooLong;
    return "NS 12 7 '" + words[0] + "' 3 " + words[1] + " " + words[2];
  };
  const std::string longMessage = tooLongLine(0), longHandle = tooLongLine(1),
                    longReference = tooLongLine(2);
  const std::string longestLine = "NS 12 7 '" + longest + "' 3 h r";
  const Case cases[] = {
      {"the example", "NS 12 7 'hello world' 3 h1 r1", Line{3, 12, "hello world", "h1", "r1"}, {}},
      {"an empty message", "NS 12 7 '' 3 h r", Line{3, 12, "", "h", "r"}, {}},
      {"tokens after the seventh", "NS 12 7 'x' 3 h r and more", Line{3, 12, "x", "h", "r"}, {}},
      {"token 0 is not examined", "XY 12 7 'x' 3 h r", Line{3, 12, "x", "h", "r"}, {}},
      {"a sign and trailing letters", "NS +12 7abc 'x' 3z h r", Line{3, 12, "x", "h", "r"}, {}},
      {"255 characters", longestLine.c_str(), Line{3, 12, longest, "h", "r"}, {}},
      {"leading zeros and white space other than blanks",
       "NS 000000000000012 \t7 'x' \v3 h r",
       Line{3, 12, "x", "h", "r"},
       {}},
      // Beyond 32 bits a number saturates; one that wrapped would come out as 12 and 3.
      {"a device beyond 32 bits", "NS 4294967308 7 'x' 3 h r", std::nullopt, {}},
      {"a sender's workstation beyond 32 bits",
       "NS 12 7 'x' -4294967293 h r",
       std::nullopt,
       {diagnostic("Workstation number invalid (> MAX_WORKSTATIONS): -2147483648")}},
      {"another device", "NS 13 7 'hello world' 3 h1 r1", std::nullopt, {}},
      {"another workstation", "NS 12 8 'hello world' 3 h1 r1", std::nullopt, {}},
      {"six tokens", "NS 12 7 'hello world' 3 h1", std::nullopt, {}},
      {"no text", nullptr, std::nullopt, {}},
      {"an apostrophe in the message",
       "NS 12 7 'hello it's ok' 3 h1 r1",
       std::nullopt,
       {diagnostic("Workstation number invalid (< 1): 0")}},
      {"don't", "NS 12 7 'don't' 3 h1 r1", std::nullopt, {}},
      {"a leading blank",
       " NS 12 7 'x' 3 h r",
       std::nullopt,
       {diagnostic("Device Number of out range (less than 1)")}},
      {"device -1",
       "NS -1 7 'x' 3 h r",
       std::nullopt,
       {diagnostic("Device Number of out range (> MAX_DEVICES)")}},
      {"device first, then the workstation",
       "NS 0 0 'x' 0 h r",
       std::nullopt,
       {diagnostic("Device Number of out range (less than 1)")}},
      {"workstation 0 on the line",
       "NS 12 0 'x' 3 h r",
       std::nullopt,
       {diagnostic("Workstation number invalid (< 1): 0")}},
      {"sender's workstation 0",
       "NS 12 7 'x' 0 h r",
       std::nullopt,
       {diagnostic("Workstation number invalid (< 1): 0")}},
      {"sender's workstation above the range",
       "NS 12 7 'x' 65536 h r",
       std::nullopt,
       {diagnostic("Workstation number invalid (> MAX_WORKSTATIONS): 65536")}},
      {"256 characters of message",
       longMessage.c_str(),
       std::nullopt,
       {diagnostic("Note: string exceeds maximum: " + tooLong)}},
      {"256 characters of handle",
       longHandle.c_str(),
       std::nullopt,
       {diagnostic("Note: string exceeds maximum: " + tooLong)}},
      {"256 characters of reference",
       longReference.c_str(),
       std::nullopt,
       {diagnostic("Note: string exceeds maximum: " + tooLong)}},
  };
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    debugLines.clear();
    ccInfodriver::ClientMessageLine parsed;
    const bool accepted = client.parseClientMessage(c.line, parsed);
    ASSERT_EQ(accepted, c.accepted.has_value());
    if (accepted) {
      EXPECT_EQ(parsed.ws, c.accepted->ws);
      EXPECT_EQ(parsed.device, c.accepted->device);
      EXPECT_EQ(parsed.message, c.accepted->message);
      EXPECT_EQ(parsed.handle, c.accepted->handle);
      EXPECT_EQ(parsed.reference, c.accepted->reference);
    }
    EXPECT_EQ(debugLines.events(), c.diagnostics);
  }
}

// The workstation number is read when the client is made; the line is checked against it.
TEST_F(ClientMessagesTest, AMachineWithoutAWorkstationNumberAcceptsNoLine) {
  platform::setEnvironmentVariable("CC_WORKSTATION", std::string(""));
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  host.trace().clear();
  debugLines.clear();
  client.clientMessage(3, 12, "x", "h", "r");
  EXPECT_EQ(linesReceived(), Events{"NS 12 0 'x' 3 h r"});
  ccInfodriver::ClientMessageLine parsed;
  EXPECT_FALSE(client.parseClientMessage("NS 12 7 'x' 3 h r", parsed));
  EXPECT_EQ(debugLines.events(), Events{});
  EXPECT_FALSE(client.parseClientMessage("NS 12 0 'x' 3 h r", parsed));
  EXPECT_EQ(debugLines.events(), Events{diagnostic("Workstation number invalid (< 1): 0")});
}

TEST_F(ClientMessagesTest, TheWorkstationOfASentLineIsAskedAtEveryCall) {
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  host.trace().clear();
  platform::setEnvironmentVariable("CC_WORKSTATION", std::string("9"));
  client.clientMessage(3, 12, "x", "h", "r");
  EXPECT_EQ(linesReceived(), Events{"NS 12 9 'x' 3 h r"});
  // The receiving side keeps the number it read when it was made.
  ccInfodriver::ClientMessageLine parsed;
  EXPECT_TRUE(client.parseClientMessage("NS 12 7 'x' 3 h r", parsed));
}

// The number is not range-checked before it is sent: whatever the lookup gives stands in the
// line as %d writes it, signs and the ends of the 32 bits too.
TEST_F(ClientMessagesTest, TheWorkstationOfASentLineIsWrittenAsRead) {
  InspectableClient client(&callback, "ccInfodriver");
  ASSERT_FALSE(client.connect(12, cc::ipcType::wm, 0));
  for (const char* number : {"-5", "2147483647", "-2147483648", "40", "100000"}) {
    SCOPED_TRACE(number);
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string(number));
    host.trace().clear();
    client.clientMessage(3, 12, "x", "h", "r");
    EXPECT_EQ(linesReceived(), Events{"NS 12 " + std::string(number) + " 'x' 3 h r"});
  }
}

}  // namespace
}  // namespace client::testing
