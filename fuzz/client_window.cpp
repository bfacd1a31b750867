// The client's window as a whole, with a host on the same thread: any sequence of messages,
// message numbers, wParams, texts and records, sent directly, wrapped in copy-data in either
// form, as raw records, or delivered through the interface library, with drains in between.
// Nothing crashes, leaks or reads outside what it was given; the client is destroyed cleanly.
//
// Input: the route of the connection (1 byte), then operations until the input ends, each an
// operation byte followed by what it needs.
#include <cstdint>
#include <string>

#include "ccInfodriver.h"
#include "copy_data_record.h"
#include "fuzz_input.h"
#include "host_emulator.h"
#include "host_messages.h"
#include "platform.h"
#include "silent_callback.h"

namespace {

using namespace hostlink;
using platform::MessageId;

// Sent directly on the client's own thread, whose pointers the client trusts, a message may
// carry only what a caller on that thread can: a real text where the protocol has one.
constexpr MessageId directMessages[] = {IDRV_CLIENT_MESSAGE_IN,     IDRV_HOST_DISCONNECT,
                                        IDRV_QUERY_DRIVER_FAIL,     IDRV_REQUEST_TX,
                                        IDRV_QUERY_DRIVER_OK,       IDRV_SET_RX,
                                        IDRV_DRAIN_POSTS,           IDRV_SLOT_REQUEST,
                                        IDRV_SET_HOST_WINDOW,       IDRV_VEK_DELIVERY,
                                        platform::message::create,  platform::message::close,
                                        platform::message::user + 5};

bool carriesText(MessageId id) { return id == IDRV_SLOT_REQUEST || id == IDRV_CLIENT_MESSAGE_IN; }

class Ignoring : public SilentCallback {
 public:
  explicit Ignoring(ccInfodriver*& client) : client_(client) {}
  void onSlotRequest(int, int index, const std::string&) override {
    // Callbacks may call the client back.
    if (client_ && index % 7 == 0) client_->clientMessage(3, 12, "echo", "h", "r");
  }

 private:
  ccInfodriver*& client_;
};

void dispatchPosted() {
  platform::Message message;
  for (int i = 0; i < 1000 && platform::peekMessage(message, true); ++i) {
    platform::dispatchMessage(message);
  }
}

void operate(fuzz::Input& input, host::HostEmulator& host, ccInfodriver& client,
             platform::WindowHandle window) {
  const auto operation = input.number<std::uint8_t>() % 7;
  const auto id = input.number<std::uint16_t>();
  const auto wParam = static_cast<platform::WParam>(input.number<std::uint32_t>());
  switch (operation) {
    case 0: {
      const auto direct = directMessages[id % std::size(directMessages)];
      const auto text = input.text(600);
      const auto number = static_cast<platform::LParam>(input.number<std::uint32_t>());
      const auto lParam =
          carriesText(direct) ? reinterpret_cast<platform::LParam>(text.c_str()) : number;
      // A host window named at random would make the client send anywhere; keep it real.
      const auto parameter = direct == IDRV_SET_HOST_WINDOW
                                 ? reinterpret_cast<platform::WParam>(host.window())
                                 : wParam;
      platform::sendMessage(window, direct, parameter, lParam);
      break;
    }
    case 1:
      host.sendByCopyData(window, id, wParam, input.text(600));
      break;
    case 2:
      host.sendValueByCopyData(window, id, wParam, input.number<std::uint32_t>());
      break;
    case 3: {
      const auto claimed = input.number<std::uint16_t>();
      const auto bytes = input.bytes(claimed);
      host.sendCopyDataRecord(window, copyDataWord(id, wParam),
                              static_cast<std::uint32_t>(bytes.size()),
                              bytes.empty() ? nullptr : bytes.data());
      break;
    }
    case 4:
      host.sendThroughInterface(window, id, static_cast<int>(wParam), input.text(600));
      break;
    case 5:
      client.clientMessage(static_cast<int>(wParam), 12, input.text(300).c_str(), "h", "r");
      break;
    default:
      dispatchPosted();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::setDebugOutputSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  fuzz::Input input(data, size);
  const auto route = input.number<std::uint8_t>() % 2 ? cc::ipcType::vek : cc::ipcType::wm;
  host::HostEmulator host({12});
  host.trace().setListener(nullptr);
  ccInfodriver* self = nullptr;
  Ignoring callback(self);
  {
    ccInfodriver client(&callback, "ccInfodriver");
    self = &client;
    client.connect(12, route, 0);
    // The window is found the way the host finds it: by its registration.
    const auto registration = host.registration(12);
    const auto window = registration ? registration->clientWindow : nullptr;
    for (int operations = 0; window && !input.empty() && operations < 64; ++operations) {
      operate(input, host, client, window);
    }
    dispatchPosted();
    self = nullptr;
  }
  dispatchPosted();
  return 0;
}
