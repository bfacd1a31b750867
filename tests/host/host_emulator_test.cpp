#include "host_emulator.h"

#include <gtest/gtest.h>

#include "host_messages.h"
#include "host_thread.h"
#include "test_window.h"

namespace host {
namespace {

using namespace hostlink;
using platform::testing::Handler;
using platform::testing::OwnedWindow;

Handler recordInto(std::vector<TraceEntry>& seen) {
  return [&seen](platform::WindowHandle, platform::MessageId id, platform::WParam wParam,
                 platform::LParam lParam) -> std::optional<platform::MessageResult> {
    if (id >= platform::message::user)
      seen.push_back({Direction::received, id, wParam, lParam, {}});
    return std::nullopt;
  };
}

TEST(HostEmulator, KeepsEachDevicesRegistrationWithItsStyle) {
  HostEmulator host({12, 13});
  OwnedWindow client(nullptr);
  ASSERT_NE(host.window(), nullptr);

  EXPECT_EQ(
      platform::sendMessage(host.window(), IDRV_REGISTER_WM, windowNumber(client.handle()), 12), 1);
  EXPECT_EQ(
      platform::sendMessage(host.window(), IDRV_REGISTER_VEK, windowNumber(client.handle()), 13),
      1);
  const auto clientAsRegistered = platform::testing::fromLow16(client.handle());
  EXPECT_EQ(host.registration(12), (Registration{clientAsRegistered, RegistrationStyle::wm}));
  EXPECT_EQ(host.registration(13), (Registration{clientAsRegistered, RegistrationStyle::vek}));

  platform::sendMessage(host.window(), IDRV_UNREGISTER, 0, 12);
  EXPECT_FALSE(host.registration(12));
  EXPECT_TRUE(host.registration(13));
}

TEST(HostEmulator, AnswersTheQueriesAsItIsTold) {
  for (const auto& answers :
       {Answers{0, 0, 0, 0, 0}, Answers{100, 2000, 30, 4, 3}, Answers{-1, 1, 2, 3, 2}}) {
    HostEmulator host({1}, answers);
    const auto ask = [&](platform::MessageId id) {
      return platform::sendMessage(host.window(), id, 0, 0);
    };
    EXPECT_EQ(ask(IDRV_GET_MAX_DEVICES), answers.maxDevices);
    EXPECT_EQ(ask(IDRV_GET_MAX_INDEXES), answers.maxIndexes);
    EXPECT_EQ(ask(IDRV_GET_MAX_SOURCES), answers.maxSources);
    EXPECT_EQ(ask(IDRV_GET_MAX_DATABASES), answers.maxDatabases);
    EXPECT_EQ(ask(IDRV_GET_REDUNDANCY), answers.redundancy);
  }
}

TEST(HostEmulator, CanTellARegisteringClientItsWindowBeforeAnswering) {
  HostEmulator host({12}, Answers{.announceWindowOnRegister = true});
  std::vector<TraceEntry> clientSaw;
  OwnedWindow client(recordInto(clientSaw));

  platform::sendMessage(host.window(), IDRV_REGISTER_WM, windowNumber(client.handle()), 12);
  const auto hostWindow = reinterpret_cast<platform::WParam>(host.window());
  EXPECT_EQ(
      clientSaw,
      (std::vector<TraceEntry>{{Direction::received, IDRV_SET_HOST_WINDOW, hostWindow, 0, {}}}));
  EXPECT_EQ(host.trace().entries(),
            (std::vector<TraceEntry>{
                {Direction::received, IDRV_REGISTER_WM, windowNumber(client.handle()), 12, {}},
                {Direction::sent, IDRV_SET_HOST_WINDOW, hostWindow, 0, {}}}));
}

TEST(HostEmulator, TracesProtocolMessagesInOrderAndNothingElse) {
  HostEmulator host({5});
  platform::sendMessage(host.window(), IDRV_GET_MAX_DEVICES, 0, 0);
  platform::sendMessage(host.window(), platform::message::user + 1, 0, 0);  // not the protocol's
  platform::postMessage(host.window(), platform::message::close, 0, 0);
  platform::sendMessage(host.window(), IDRV_UNREGISTER, 0, 5);
  platform::pumpMessagesUntil([&] { return host.trace().entries().size() == 3; },
                              std::chrono::seconds(5));

  const auto entries = host.trace().entries();
  EXPECT_EQ(entries,
            (std::vector<TraceEntry>{{Direction::received, IDRV_GET_MAX_DEVICES, 0, 0, {}},
                                     {Direction::received, IDRV_UNREGISTER, 0, 5, {}},
                                     {Direction::received, platform::message::close, 0, 0, {}}}));
  EXPECT_EQ(describe(entries[1]), "received IDRV_UNREGISTER wParam=0x0 lParam=5");
  EXPECT_TRUE(platform::isWindow(host.window())) << "a close request alone keeps the host";
}

TEST(HostEmulator, ClosesOnRequestWhenToldTo) {
  HostEmulator host({5}, Answers{.closeWhenAsked = true});
  platform::sendMessage(host.window(), platform::message::close, 0, 0);
  EXPECT_FALSE(platform::isWindow(host.window()));
}

TEST(HostThread, AnswersOnItsOwnThreadWhileTheSenderWaits) {
  HostThread thread({7}, Answers{.maxIndexes = 4096});
  EXPECT_EQ(platform::sendMessage(thread.host().window(), IDRV_GET_MAX_INDEXES, 0, 0), 4096);

  std::thread::id ranOn;
  thread.run([&](HostEmulator&) { ranOn = std::this_thread::get_id(); });
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(thread.host().trace().entries().size(), 1u);
}

// A client on this thread receives what the host thread sends it, while this thread waits.
TEST(HostThread, SendsToAClientOnAnotherThread) {
  HostThread thread({7});
  std::vector<TraceEntry> clientSaw;
  OwnedWindow client(recordInto(clientSaw));
  platform::MessageResult answer = -1;
  thread.run(
      [&](HostEmulator& host) { answer = host.sendToClient(client.handle(), IDRV_SET_RX, 0, 0); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(clientSaw, (std::vector<TraceEntry>{{Direction::received, IDRV_SET_RX, 0, 0, {}}}));
  EXPECT_EQ(thread.host().trace().entries(),
            (std::vector<TraceEntry>{{Direction::sent, IDRV_SET_RX, 0, 0, {}}}));
}

}  // namespace
}  // namespace host
