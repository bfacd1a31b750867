// Which message arriving at the client's window is the one its own copy-data unwrap or
// interface-library delivery hands on, and whether that one carries a text pointer.
//
// IDRV_SLOT_REQUEST and IDRV_CLIENT_MESSAGE_IN carry a pointer, which only means something when
// it comes from this thread. A message that arrives inside another thread's send may still be
// ours: the unwrap runs inside the host's WM_COPYDATA (or IDRV_VEK_DELIVERY) and calls the
// window procedure directly, and the system then reports the host's send for it too. So the
// window procedure marks the unwrap, for its own window, while it runs it, and the first message
// that reaches that window under the mark takes it: that is the one the unwrap hands on. The
// copy-data unwrap sends it before it waits for anything; the interface library fetches it from
// the host first, and in that short wait only what is sent to this very window could take the
// mark before it. Taken once, the mark cannot be borrowed by a message that another thread
// sends while a handler waits in a send of its own. Unwraps nest: one that runs while another
// waits (a second host's delivery to a second client on the thread) keeps the mark of its own
// and gives the outer one back when it ends.
//
// The value form of copy-data hands on a number, never a pointer, whoever sent it.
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

  // What the running mark says to the first message under it at its window; nothing otherwise.
  static Unwrapped take(platform::WindowHandle window);

  struct Pending {
    platform::WindowHandle window = nullptr;
    Unwrapped what = Unwrapped::nothing;
  };

 private:
  Pending outer_;
};

}  // namespace client
