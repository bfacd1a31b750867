// Whether the text pointer of a message arriving at the client's window is this thread's own.
//
// IDRV_SLOT_REQUEST and IDRV_CLIENT_MESSAGE_IN carry a pointer, which only means something when
// this thread made the message. The platform tells when that is so for the sends of this
// module's own code, the copy-data unwrap among them (platform::isOwnThreadSend), however the
// message the unwrap runs in arrived. What it cannot tell is the interface library's delivery:
// the library fetches the message from the host and hands it to the window itself, through the
// system or by a direct call. So the client marks the delivery for its window while it runs,
// watches for what other threads and processes send meanwhile (platform::ForeignSendWatch), and
// the first message at that window that is none of theirs takes the mark: the one the library
// hands on. A message that another thread sends while the library waits for the host, or while
// a handler waits in a send of its own, can neither take the mark nor borrow it.
//
// The value form of copy-data hands on a number, never a pointer, whoever sent it: its unwrap
// marks the one send it makes, which is then refused.
//
// Marks nest: one that runs while another waits (a second host's delivery to a second client on
// the thread) keeps the mark of its own and gives the outer one back when it ends.
#pragma once

#include "platform.h"

namespace client {

enum class Unwrapped { nothing, text, value };

class OwnDeliveryMark {
 public:
  OwnDeliveryMark(platform::WindowHandle window, Unwrapped what);
  ~OwnDeliveryMark();
  OwnDeliveryMark(const OwnDeliveryMark&) = delete;
  OwnDeliveryMark& operator=(const OwnDeliveryMark&) = delete;

  // What the message now reaching the window is, as far as a pointer in it goes: text when the
  // pointer is this thread's, value when it is a number in its place, nothing when it is
  // neither provably. Asked once for every message, as it arrives.
  static Unwrapped origin(platform::WindowHandle window, platform::MessageId id,
                          platform::WParam wParam, platform::LParam lParam);

  struct Pending {
    platform::WindowHandle window = nullptr;
    Unwrapped what = Unwrapped::nothing;
  };

 private:
  Pending outer_;
};

}  // namespace client
