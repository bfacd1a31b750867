// The copy-data route on its own: what travels in a record, what comes back, and what a record
// from anywhere can and cannot make the receiver do.
#include "copy_data_route.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host_emulator.h"
#include "host_messages.h"
#include "host_thread.h"
#include "interface_import.h"
#include "test_window.h"

namespace hostlink {
namespace {

using platform::LParam;
using platform::MessageId;
using platform::MessageResult;
using platform::WindowHandle;
using platform::WParam;
using platform::testing::OwnedWindow;

constexpr MessageId someMessage = platform::message::user + 0x321;

struct Delivered {
  MessageId id;
  WParam wParam;
  std::string text;  // the block as the handler saw it, up to its first NUL
  std::size_t length;
  bool operator==(const Delivered&) const = default;
};

// A window that unwraps copy-data as the client's does and keeps what reaches its procedure.
// Its handler's answer is `result`; for someMessage it also writes `written` into the block.
class Receiver {
 public:
  Receiver()
      : window_([this](WindowHandle self, MessageId id, WParam wParam,
                       LParam lParam) -> std::optional<MessageResult> {
          if (id == platform::message::copyData) {
            copyDataReceive(self, reinterpret_cast<WindowHandle>(wParam & 0xFFFF),
                            reinterpret_cast<const platform::CopyDataRecord*>(lParam));
            return 1;
          }
          if (id < platform::message::user) return std::nullopt;
          sentFromElsewhere.push_back(platform::inSendMessage());
          const char* text = reinterpret_cast<const char*>(lParam);
          if (textMessages) {
            delivered.push_back({id, wParam, text, std::strlen(text)});
            if (!written.empty())
              std::memcpy(const_cast<char*>(text), written.c_str(), written.size() + 1);
          } else {
            // The value is 32 bits, whatever the width of lParam.
            delivered.push_back(
                {id, wParam, std::to_string(static_cast<std::uint32_t>(lParam)), 0});
          }
          return result;
        }) {}
  WindowHandle handle() const { return window_.handle(); }

  bool textMessages = true;
  MessageResult result = 0;
  std::string written;
  std::vector<Delivered> delivered;
  std::vector<bool> sentFromElsewhere;  // what InSendMessage said for each

 private:
  OwnedWindow window_;
};

// The other end: sends records and keeps the answers that come back.
struct Answer {
  std::uintptr_t data;
  std::uint32_t size;
  std::vector<char> bytes;
};

class Peer {
 public:
  Peer()
      : window_([this](WindowHandle, MessageId id, WParam wParam,
                       LParam lParam) -> std::optional<MessageResult> {
          if (id != platform::message::copyData) return std::nullopt;
          const auto& record = *reinterpret_cast<const platform::CopyDataRecord*>(lParam);
          const auto* bytes = static_cast<const char*>(record.bytes);
          answers.push_back({record.data, record.size, {bytes, bytes + record.size}});
          if (reply) reply(reinterpret_cast<WindowHandle>(wParam & 0xFFFF));
          return 1;
        }) {}
  WindowHandle handle() const { return window_.handle(); }
  void send(WindowHandle to, std::uintptr_t data, std::uint32_t size, const void* bytes) {
    platform::CopyDataRecord record{data, size, const_cast<void*>(bytes)};
    platform::sendMessage(to, platform::message::copyData, windowNumber(handle()),
                          reinterpret_cast<LParam>(&record));
  }

  std::function<void(WindowHandle requester)> reply;
  std::vector<Answer> answers;

 private:
  OwnedWindow window_;
};

std::string upToNul(const std::vector<char>& bytes) {
  return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0'));
}

TEST(CopyDataRoute, OnlyTheLowSixteenBitsOfWParamTravelOnTheWmRoute) {
  host::HostEmulator host({12});
  Receiver own;
  char block[textBlockSize] = "on air";
  EXPECT_EQ(copyDataSend(own.handle(), host.window(), IDRV_SET_SLOT_ONLY, 70007, block, 0), 1);
  char buffer[300] = "on air";
  interfaceSend(host.window(), IDRV_SET_SLOT_ONLY, 70007, buffer, 1, sizeof buffer);
  const auto entries = host.trace().entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (host::TraceEntry{host::Direction::received, IDRV_SET_SLOT_ONLY,
                                          70007 & 0xFFFF, 0, "on air"}));
  EXPECT_EQ(entries[1],
            (host::TraceEntry{host::Direction::sent, IDRV_COPYDATA_REPLY, 1, 0, "on air"}));
  EXPECT_EQ(entries[2],
            (host::TraceEntry{host::Direction::received, IDRV_SET_SLOT_ONLY, 70007, 0, "on air"}));
}

TEST(CopyDataRoute, AnAnswerThatFillsItsBlockComesBackWithoutANul) {
  Receiver own;
  Peer host;
  std::vector<char> full(textBlockSize, 'a');
  host.reply = [&](WindowHandle requester) {
    host.send(requester, copyDataWord(IDRV_COPYDATA_REPLY, 7), textBlockSize, full.data());
  };
  struct Case {
    int capacity;
    std::size_t copied;
  };
  for (const auto& [capacity, copied] : {Case{512, 512}, Case{300, 300}, Case{0, 0}}) {
    SCOPED_TRACE(capacity);
    std::vector<char> buffer(textBlockSize + 1, 'z');
    buffer[0] = '\0';
    EXPECT_EQ(copyDataSend(own.handle(), host.handle(), IDRV_GET_SLOT, 1, buffer.data(), capacity),
              7);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(copied)),
              std::string(copied, 'a'));
    // Nothing is added after the count, and no NUL within it.
    EXPECT_EQ(buffer[copied], copied == 0 ? '\0' : 'z');
    EXPECT_EQ(std::memcmp(replyArea().replyText, full.data(), textBlockSize), 0);
  }
}

TEST(CopyDataRoute, AnAnswerFromTheHostIsStoredNeverDeliveredNorAnswered) {
  Receiver own;
  Peer host;
  char block[textBlockSize] = "stored";
  host.send(own.handle(), copyDataWord(IDRV_COPYDATA_REPLY, 9), textBlockSize, block);
  EXPECT_STREQ(replyArea().replyText, "stored");
  EXPECT_EQ(replyArea().replyResult, 9);
  EXPECT_TRUE(own.delivered.empty());
  EXPECT_TRUE(host.answers.empty());
}

TEST(CopyDataRoute, TheValueFormCarriesANumberBothWays) {
  Receiver own;
  own.textMessages = false;
  own.result = 0x12345;
  Peer host;
  host.send(own.handle(), copyDataWord(someMessage, 5), valueBlockSize, "0000002a\0\0\0\0\0\0\0");
  EXPECT_EQ(own.delivered, (std::vector<Delivered>{{someMessage, 5, "42", 0}}));
  ASSERT_EQ(host.answers.size(), 1u);
  EXPECT_EQ(host.answers[0].data, copyDataWord(IDRV_COPYDATA_REPLY, 0x2345));
  EXPECT_EQ(host.answers[0].size, valueBlockSize);
  EXPECT_EQ(upToNul(host.answers[0].bytes), "0000002a");
}

TEST(CopyDataRoute, ValueBlocksAreReadWithinTheirSixteenBytes) {
  struct Case {
    const char* name;
    std::vector<char> block;
    const char* value;  // as the procedure received it
  };
  for (const auto& [name, block, value] :
       {Case{"sixteen digits and no NUL", std::vector<char>(16, 'f'), "4294967295"},
        Case{"no digits", std::vector<char>(16, 'x'), "0"},
        Case{"blanks before the digits", {' ', ' ', '1', '0', 0}, "16"}}) {
    SCOPED_TRACE(name);
    Receiver own;
    own.textMessages = false;
    Peer host;
    std::vector<char> exact(block);
    exact.resize(valueBlockSize, '\0');
    exact.shrink_to_fit();
    host.send(own.handle(), copyDataWord(someMessage, 1), valueBlockSize, exact.data());
    ASSERT_EQ(own.delivered.size(), 1u);
    EXPECT_EQ(own.delivered[0].text, value);
  }
  Receiver own;
  own.textMessages = false;
  Peer host;
  host.send(own.handle(), copyDataWord(someMessage, 1), valueBlockSize, nullptr);
  ASSERT_EQ(own.delivered.size(), 1u);
  EXPECT_EQ(own.delivered[0].text, "0") << "a value-form record without a block";
}

// Whatever a text-form record claims, the handler reads and writes a block of 512 bytes of the
// receiver's own, and the answer carries that block.
TEST(CopyDataRoute, ATextBlockIsAlwaysTheReceiversOwnFiveHundredTwelveBytes) {
  struct Case {
    const char* name;
    std::uint32_t size;
    std::vector<char> bytes;  // empty: a null pointer
    std::string seen;
  };
  for (const auto& c :
       {Case{"short, without a NUL", 10, std::vector<char>(10, 'b'), std::string(10, 'b')},
        Case{"empty", 0, std::vector<char>(1, 'c'), ""},
        Case{"null pointer", textBlockSize, {}, ""},
        Case{"longer than a block, without a NUL", 700, std::vector<char>(700, 'd'),
             std::string(textBlockSize, 'd')},
        Case{"a block", textBlockSize, std::vector<char>(textBlockSize, 'e'),
             std::string(textBlockSize, 'e')}}) {
    SCOPED_TRACE(c.name);
    Receiver own;
    own.written = "rewritten";
    Peer host;
    host.send(own.handle(), copyDataWord(someMessage, 3), c.size,
              c.bytes.empty() ? nullptr : c.bytes.data());
    ASSERT_EQ(own.delivered.size(), 1u);
    EXPECT_EQ(own.delivered[0].text, c.seen);
    ASSERT_EQ(host.answers.size(), 1u);
    EXPECT_EQ(host.answers[0].size, textBlockSize);
    EXPECT_EQ(upToNul(host.answers[0].bytes), "rewritten");
  }
}

TEST(CopyDataRoute, WithoutAnAnswerASendGivesThePreviousOne) {
  Receiver own;
  Peer host;
  char answerText[textBlockSize] = "first";
  bool answer = true;
  host.reply = [&](WindowHandle requester) {
    if (answer)
      host.send(requester, copyDataWord(IDRV_COPYDATA_REPLY, 4), textBlockSize, answerText);
  };
  char buffer[textBlockSize] = "request";
  EXPECT_EQ(copyDataSend(own.handle(), host.handle(), IDRV_GET_SLOT, 1, buffer, 300), 4);
  answer = false;
  char second[textBlockSize] = "second request";
  EXPECT_EQ(copyDataSend(own.handle(), host.handle(), IDRV_GET_SLOT, 2, second, 300), 4);
  EXPECT_STREQ(second, "first");
  // A host window that is gone answers nothing either.
  char third[textBlockSize] = "third";
  EXPECT_EQ(copyDataSend(own.handle(), nullptr, IDRV_GET_SLOT, 3, third, 300), 4);
  EXPECT_STREQ(third, "first");
}

TEST(CopyDataRoute, TwoReceiversOnOneThreadShareTheReplyAreaInTurn) {
  Receiver first, second;
  Peer host;
  char answerText[textBlockSize] = {};
  host.reply = [&](WindowHandle requester) {
    std::snprintf(answerText, sizeof answerText, "for 0x%x",
                  static_cast<unsigned>(windowNumber(requester)));
    host.send(requester, copyDataWord(IDRV_COPYDATA_REPLY, windowNumber(requester)), textBlockSize,
              answerText);
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto* receiver : {&first, &second}) {
      char buffer[textBlockSize] = "ask";
      const auto number = windowNumber(receiver->handle());
      EXPECT_EQ(copyDataSend(receiver->handle(), host.handle(), IDRV_GET_SLOT, 1, buffer, 300),
                static_cast<int>(number));
      char expected[32];
      std::snprintf(expected, sizeof expected, "for 0x%x", static_cast<unsigned>(number));
      EXPECT_STREQ(buffer, expected);
    }
  }
}

// Each thread keeps its own reply area: two threads that read at the same moment each get the
// answer to their own request.
TEST(CopyDataRoute, TwoThreadsOnTheWmRouteAtOnceEachGetTheirOwnAnswers) {
  host::HostThread hostThread({12});
  hostThread.host().slots().set(12, 1, "alpha");
  hostThread.host().slots().set(12, 2, "beta");
  std::atomic<int> wrong{0};
  auto reader = [&](int index, const char* value) {
    Receiver own;
    for (int i = 0; i < 500; ++i) {
      char buffer[textBlockSize] = {};
      copyDataSend(own.handle(), hostThread.host().window(), IDRV_GET_SLOT, index, buffer, 300);
      if (std::strcmp(buffer, value) != 0) ++wrong;
    }
  };
  std::thread first(reader, 1, "alpha");
  std::thread second(reader, 2, "beta");
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A system message would make the block or the value play the part of what its lParam means
// to the system (a record, a creation, a text to set): none is handed on, each is answered 0.
TEST(CopyDataRoute, SystemMessagesAreNotHandedOn) {
  std::vector<std::string> lines;
  const auto previousSink =
      platform::setDebugOutputSink([&](const std::string& line) { lines.push_back(line); });
  for (const MessageId id : {platform::message::copyData, platform::message::create,
                             platform::message::close, MessageId{0x000C}, MessageId{0x03FF}}) {
    SCOPED_TRACE(id);
    for (const auto size : {textBlockSize, valueBlockSize}) {
      Receiver own;
      Peer host;
      lines.clear();
      std::vector<char> block(size, '\0');
      std::memcpy(block.data(), "0000002a", 8);
      host.send(own.handle(), copyDataWord(id, 1), size, block.data());
      EXPECT_TRUE(own.delivered.empty());
      ASSERT_EQ(host.answers.size(), 1u);
      EXPECT_EQ(host.answers[0].data, copyDataWord(IDRV_COPYDATA_REPLY, 0));
      EXPECT_EQ(host.answers[0].size, size);
      EXPECT_EQ(upToNul(host.answers[0].bytes), "0000002a");
      char expected[96];
      std::snprintf(expected, sizeof expected,
                    "ccInfodriver: Refused system message 0x%04x in copy-data\n", id);
      EXPECT_EQ(lines, std::vector<std::string>{expected});
    }
  }
  platform::setDebugOutputSink(previousSink);
}

// Why the client marks its own unwrap: the message the unwrap hands on is a direct call on the
// window's thread, yet inside another thread's WM_COPYDATA the system reports it as sent from
// elsewhere (Windows and Wine alike), like the host's own message.
TEST(CopyDataRoute, AnUnwrappedMessageInsideAnotherThreadsSendReportsThatSend) {
  host::HostThread hostThread({12});
  Receiver own;
  const auto window = own.handle();
  hostThread.run([&](host::HostEmulator& emulator) {
    emulator.sendByCopyData(window, someMessage, 1, "from the host's thread");
  });
  platform::sendMessage(window, someMessage, 2, reinterpret_cast<LParam>("from this thread"));
  ASSERT_EQ(own.delivered.size(), 2u);
  EXPECT_EQ(own.delivered[0].text, "from the host's thread");
  EXPECT_EQ(own.sentFromElsewhere, (std::vector<bool>{true, false}));
}

TEST(CopyDataRoute, ANullRecordIsIgnored) {
  Receiver own;
  copyDataReceive(own.handle(), nullptr, nullptr);
  EXPECT_TRUE(own.delivered.empty());
}

}  // namespace
}  // namespace hostlink
