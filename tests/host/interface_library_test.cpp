#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "host_emulator.h"
#include "host_libraries.h"
#include "host_messages.h"
#include "host_thread.h"
#include "interface_protocol.h"
#include "test_window.h"

namespace host {
namespace {

using namespace hostlink;
using platform::testing::OwnedWindow;

// The interface library as a client reaches it: loaded by name, its operations by ordinal.
class InterfaceLibrary {
 public:
  InterfaceLibrary() : module_(platform::loadModule(interfaceLibraryName)) {
    receive = reinterpret_cast<InterfaceReceiveFunction>(
        platform::moduleOrdinal(module_, interfaceReceiveOrdinal));
    send = reinterpret_cast<InterfaceSendFunction>(
        platform::moduleOrdinal(module_, interfaceSendOrdinal));
  }
  ~InterfaceLibrary() { platform::freeModule(module_); }
  InterfaceLibrary(const InterfaceLibrary&) = delete;
  InterfaceLibrary& operator=(const InterfaceLibrary&) = delete;

  InterfaceReceiveFunction receive = nullptr;
  InterfaceSendFunction send = nullptr;

 private:
  platform::ModuleHandle module_;
};

void expectCarriesTextsBothWays(HostEmulator& host, InterfaceLibrary& library) {
  char value[300] = "on air";
  EXPECT_EQ(library.send(host.window(), IDRV_SET_SLOT, 0x8000 | 7, value, 1, sizeof value), 1);
  EXPECT_EQ(host.slots().value(12, 7), "on air");

  char readBack[300];
  std::memset(readBack, 'x', sizeof readBack);
  readBack[0] = '\0';
  library.send(host.window(), IDRV_GET_SLOT, 7, readBack, 1, sizeof readBack);
  EXPECT_STREQ(readBack, "on air");
  EXPECT_EQ(readBack[sizeof readBack - 1], '\0') << "the rest of the buffer is cleared";

  const auto entries = host.trace().entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (TraceEntry{Direction::received, IDRV_SET_SLOT, 0x8007, 0, "on air"}));
  EXPECT_EQ(entries[1], (TraceEntry{Direction::received, IDRV_GET_SLOT, 7, 0, ""}));
}

TEST(InterfaceLibrary, CarriesTextsToAHostOnThisThread) {
  HostEmulator host({12});
  InterfaceLibrary library;
  ASSERT_NE(library.send, nullptr);
  expectCarriesTextsBothWays(host, library);
}

TEST(InterfaceLibrary, CarriesTextsToAHostOnAnotherThread) {
  HostThread thread({12});
  InterfaceLibrary library;
  ASSERT_NE(library.send, nullptr);
  expectCarriesTextsBothWays(thread.host(), library);
}

// The host's delivery reaches the window's own procedure as the message it wraps, with its text.
TEST(InterfaceLibrary, UnwrapsADeliveryForTheClientsWindow) {
  HostThread thread({12});
  InterfaceLibrary library;
  ASSERT_NE(library.receive, nullptr);
  std::vector<std::string> delivered;
  OwnedWindow client([&](platform::WindowHandle window, platform::MessageId id,
                         platform::WParam wParam,
                         platform::LParam lParam) -> std::optional<platform::MessageResult> {
    if (id == IDRV_VEK_DELIVERY) return library.receive(window, wParam, lParam);
    if (id != IDRV_SLOT_REQUEST) return std::nullopt;
    delivered.push_back(std::to_string(wParam) + " " + reinterpret_cast<const char*>(lParam));
    return 33;
  });

  platform::MessageResult result = 0;
  thread.run([&](HostEmulator& host) {
    result = host.sendThroughInterface(client.handle(), IDRV_SLOT_REQUEST, 70000, "take two");
  });
  EXPECT_EQ(result, 33);
  EXPECT_EQ(delivered, std::vector<std::string>{"70000 take two"});
  EXPECT_EQ(thread.host().trace().entries(),
            (std::vector<TraceEntry>{{Direction::sent, IDRV_SLOT_REQUEST, 70000, 0, "take two"}}));
}

// Each delivery's answer carries the delivery's own mark, so the host tells the library's answer
// from one the window made up, or kept from an earlier delivery.
TEST(InterfaceLibrary, TheHostKnowsTheLibrarysAnswerToEachDelivery) {
  HostThread thread({12});
  InterfaceLibrary library;
  ASSERT_NE(library.receive, nullptr);
  enum class Window { returnsTheLibrarysAnswer, answersOnItsOwn, returnsTheAnswerBefore };
  struct Case {
    const char* name;
    Window window;
    bool libraryAnswered;
  };
  for (const auto& [name, kind, libraryAnswered] :
       {Case{"returns the library's answer", Window::returnsTheLibrarysAnswer, true},
        Case{"answers on its own", Window::answersOnItsOwn, false},
        Case{"returns the answer to the delivery before", Window::returnsTheAnswerBefore, false}}) {
    SCOPED_TRACE(name);
    platform::MessageResult before = 0;
    OwnedWindow client(
        [&, kind = kind](platform::WindowHandle window, platform::MessageId id,
                         platform::WParam wParam,
                         platform::LParam lParam) -> std::optional<platform::MessageResult> {
          if (id == IDRV_SLOT_REQUEST) return static_cast<platform::MessageResult>(wParam);
          if (id != IDRV_VEK_DELIVERY) return std::nullopt;
          const auto answer = library.receive(window, wParam, lParam);
          switch (kind) {
            case Window::returnsTheLibrarysAnswer:
              return answer;
            case Window::answersOnItsOwn:
              return 1;
            case Window::returnsTheAnswerBefore:
              return std::exchange(before, answer);
          }
          return 0;
        });
    std::vector<InterfaceAnswer> answers;
    thread.run([&](HostEmulator& host) {
      for (const int index : {1, 2, 3}) {
        answers.push_back(
            host.deliverThroughInterface(client.handle(), IDRV_SLOT_REQUEST, index, "v"));
      }
    });
    for (std::size_t at = 0; at < answers.size(); ++at) {
      const auto& delivered = answers[at];
      EXPECT_NE(delivered.mark, 0);
      if (at > 0) {
        EXPECT_NE(delivered.mark, answers[at - 1].mark);
      }
      if (libraryAnswered) {
        EXPECT_EQ(delivered.result, static_cast<platform::MessageResult>(at + 1));
        EXPECT_EQ(
            delivered.answer,
            interface::markedAnswer(delivered.mark, static_cast<platform::MessageResult>(at + 1)));
      } else {
        EXPECT_EQ(delivered.result, std::nullopt) << "answer " << delivered.answer;
      }
    }
  }
}

// A send of nothing needs no buffer and copies nothing back; a null buffer with a length is
// refused before anything is sent.
TEST(InterfaceLibrary, AnEmptySendNeedsNoBuffer) {
  HostEmulator host({12});
  InterfaceLibrary library;
  EXPECT_EQ(library.send(host.window(), IDRV_SEND_SLOT_RANGE, 1, nullptr, 1, 0), 1);
  char untouched[4] = "abc";
  EXPECT_EQ(library.send(host.window(), IDRV_SEND_SLOT_RANGE, 2, untouched, 1, 0), 1);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(library.send(host.window(), IDRV_SEND_SLOT_RANGE, 3, nullptr, 1, 10), 0);
  EXPECT_EQ(host.trace().entries(),
            (std::vector<TraceEntry>{{Direction::received, IDRV_SEND_SLOT_RANGE, 1, 0, ""},
                                     {Direction::received, IDRV_SEND_SLOT_RANGE, 2, 0, ""}}));
}

TEST(InterfaceLibrary, TheHostRefusesRecordsThatDoNotHoldTogether) {
  HostEmulator host({12});
  OwnedWindow sender(nullptr);
  interface::Header header {
    static_cast<std::int32_t>(IDRV_SET_SLOT), 1, 1, 300
  };
  struct Case {
    const char* name;
    std::uintptr_t tag;
    std::int32_t length;
    std::uint32_t size;
  };
  for (const auto& [name, tag, length, size] :
       {Case{"more text than its length", interface::sendTag, 9, sizeof header + 10},
        Case{"a negative length", interface::sendTag, -1, sizeof header},
        Case{"no room for the header", interface::sendTag, 300, 3},
        Case{"unknown tag", interface::tagBase | 9, 300, sizeof header}}) {
    SCOPED_TRACE(name);
    header.length = length;
    std::vector<char> bytes(sizeof header + 10, 'a');
    std::memcpy(bytes.data(), &header, sizeof header);
    platform::CopyDataRecord record{tag, size, bytes.data()};
    EXPECT_EQ(platform::sendMessage(host.window(), platform::message::copyData,
                                    reinterpret_cast<platform::WParam>(sender.handle()),
                                    reinterpret_cast<platform::LParam>(&record)),
              0);
  }
  header.length = interface::maximumLength + 1;
  std::vector<char> huge(sizeof header, 0);
  std::memcpy(huge.data(), &header, sizeof header);
  platform::CopyDataRecord claimsTooMuch{interface::sendTag,
                                         static_cast<std::uint32_t>(huge.size()), huge.data()};
  EXPECT_EQ(platform::sendMessage(host.window(), platform::message::copyData, 0,
                                  reinterpret_cast<platform::LParam>(&claimsTooMuch)),
            0);
  EXPECT_EQ(host.trace().entries(), std::vector<TraceEntry>{});
  EXPECT_FALSE(host.slots().value(12, 1));
}

}  // namespace
}  // namespace host
