// Hosts on threads of their own, sending and delivering while the client's thread sends to
// them: every answer and every delivery reaches its own wait and its own client.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client_fixture.h"
#include "copy_data_route.h"
#include "host_messages.h"
#include "host_thread.h"
#include "interface_import.h"
#include "silent_callback.h"

namespace client::testing {
namespace {

using namespace hostlink;

// Counts what it is given and checks that each delivery comes in the order it was sent.
// The wm route carries only the low 16 bits of a slot index.
class OrderCheckingCallback : public SilentCallback {
 public:
  explicit OrderCheckingCallback(cc::ipcType route)
      : indexMask(route == cc::ipcType::wm ? 0xFFFF : -1) {}
  void onSlotRequest(int, int index, const std::string& value) override {
    if (index != (delivered & indexMask)) ++outOfOrder;
    check(delivered, value);
  }
  void onClientMessage(int, int, const std::string& message, const std::string&,
                       const std::string& reference) override {
    check(std::stoi(reference), message);
  }

  const int indexMask;
  int delivered = 0;
  int outOfOrder = 0;

 private:
  void check(int sequence, const std::string& text) {
    if (sequence != delivered || text != "m" + std::to_string(sequence)) ++outOfOrder;
    ++delivered;
  }
};

// The host's sends to its client, every other one a client message: the sequence number is the
// slot index or the line's reference.
void sendMixed(host::HostEmulator& emulator, platform::WindowHandle client, int device,
               cc::ipcType route, int count, std::atomic<int>& unanswered) {
  for (int i = 0; i < count; ++i) {
    const auto text = "m" + std::to_string(i);
    const bool slot = i % 2 == 0;
    const auto id = slot ? IDRV_SLOT_REQUEST : IDRV_CLIENT_MESSAGE_IN;
    const auto carried =
        slot ? text : "NS " + std::to_string(device) + " 7 '" + text + "' 3 h " + std::to_string(i);
    platform::MessageResult result = 0;
    if (route == cc::ipcType::wm) {
      const auto answer = emulator.sendByCopyData(client, id, slot ? i : 0, carried);
      result = answer ? answer->result : 0;
    } else {
      result = emulator.sendThroughInterface(client, id, slot ? i : 0, carried);
    }
    if (result != 1) ++unanswered;
  }
}

std::string routeName(cc::ipcType route) { return route == cc::ipcType::wm ? "wm" : "vek"; }

// The client's own sends on a route, to a host window, through its message window.
int sendOnRoute(cc::ipcType route, platform::WindowHandle own, platform::WindowHandle hostWindow,
                int index) {
  char buffer[textBlockSize] = "value";
  if (route == cc::ipcType::wm) {
    return copyDataSend(own, hostWindow, IDRV_SET_SLOT_ONLY, index, buffer, 0);
  }
  return interfaceSend(hostWindow, IDRV_SET_SLOT_ONLY, index, buffer, 1, 300);
}

class ConcurrentHostsTest : public ClientTest {};

TEST_F(ConcurrentHostsTest, TwoHostsServingOneThreadLoseNothing) {
  constexpr int count = 300;
  for (const auto route : {cc::ipcType::wm, cc::ipcType::vek}) {
    SCOPED_TRACE(routeName(route));
    host::HostThread first({12}), second({13});
    OrderCheckingCallback firstCallback(route), secondCallback(route);
    InspectableClient firstClient(&firstCallback, "ccInfodriver");
    InspectableClient secondClient(&secondCallback, "ccInfodriver");
    ASSERT_FALSE(firstClient.connect(12, route, 0));
    ASSERT_FALSE(secondClient.connect(13, route, 0));

    std::atomic<int> unanswered{0};
    std::atomic<int> hostsDone{0};
    const auto serve = [&](host::HostThread& thread, ccInfodriver& client, int device) {
      return std::thread([&thread, &client, &unanswered, &hostsDone, route, device] {
        const auto window = ccInfodriverInspector::window(client);
        thread.run([&](host::HostEmulator& emulator) {
          sendMixed(emulator, window, device, route, count, unanswered);
        });
        ++hostsDone;
        platform::postMessage(window, platform::message::user + 0x77, 0, 0);
      });
    };
    auto firstHost = serve(first, firstClient, 12);
    auto secondHost = serve(second, secondClient, 13);

    int lostSends = 0;
    for (int i = 1; i <= count; ++i) {
      if (sendOnRoute(route, ccInfodriverInspector::window(firstClient), first.host().window(),
                      i) != 1) {
        ++lostSends;
      }
      if (sendOnRoute(route, ccInfodriverInspector::window(secondClient), second.host().window(),
                      i) != 1) {
        ++lostSends;
      }
    }
    // Once the hosts are done, an empty queue ends the wait too: a request the client dropped
    // fails the checks below at once instead of waiting out the limit.
    const auto settled = [](OrderCheckingCallback& callback, ccInfodriver& client) {
      return callback.delivered == count || ccInfodriverInspector::nothingQueued(client);
    };
    platform::pumpMessagesUntil(
        [&] {
          return hostsDone == 2 && settled(firstCallback, firstClient) &&
                 settled(secondCallback, secondClient);
        },
        std::chrono::seconds(60));
    firstHost.join();
    secondHost.join();
    dispatchPosted();

    EXPECT_EQ(lostSends, 0);
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(firstCallback.delivered, count);
    EXPECT_EQ(secondCallback.delivered, count);
    EXPECT_EQ(firstCallback.outOfOrder + secondCallback.outOfOrder, 0);
    EXPECT_EQ(ccInfodriverInspector::rxCount(firstClient), static_cast<unsigned>(count));
    EXPECT_EQ(ccInfodriverInspector::rxCount(secondClient), static_cast<unsigned>(count));
    EXPECT_EQ(first.host().slots().value(12, count), "value");
    EXPECT_EQ(second.host().slots().value(13, count), "value");
  }
}

// A long run from a host on its own thread: every request delivered once, in order, counted.
TEST_F(ConcurrentHostsTest, SoakOfMixedRequestsOnEachRoute) {
  constexpr int count = 100000;
  for (const auto route : {cc::ipcType::wm, cc::ipcType::vek}) {
    SCOPED_TRACE(routeName(route));
    host::HostThread hostThread({12});
    hostThread.host().trace().setListener(nullptr);
    OrderCheckingCallback counting(route);
    InspectableClient client(&counting, "ccInfodriver");
    ASSERT_FALSE(client.connect(12, route, 0));
    std::atomic<int> unanswered{0};
    std::atomic<bool> hostDone{false};
    const auto window = ccInfodriverInspector::window(client);
    std::thread sender([&] {
      hostThread.run([&](host::HostEmulator& emulator) {
        sendMixed(emulator, window, 12, route, count, unanswered);
        emulator.trace().clear();
      });
      hostDone = true;
      platform::postMessage(window, platform::message::user + 0x77, 0, 0);
    });
    platform::pumpMessagesUntil(
        [&] {
          return hostDone &&
                 (counting.delivered == count || ccInfodriverInspector::nothingQueued(client));
        },
        std::chrono::seconds(600));
    sender.join();
    dispatchPosted();
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(counting.delivered, count);
    EXPECT_EQ(counting.outOfOrder, 0);
    EXPECT_EQ(ccInfodriverInspector::rxCount(client), static_cast<unsigned>(count));
    EXPECT_TRUE(ccInfodriverInspector::nothingQueued(client));
  }
}

}  // namespace
}  // namespace client::testing
