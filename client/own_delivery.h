// Which message arriving at the client's window is the one its own copy-data unwrap or
// interface-library delivery hands on, and whether that one carries a text pointer.
//
// IDRV_SLOT_REQUEST and IDRV_CLIENT_MESSAGE_IN carry a pointer, which only means something when
// it comes from this thread. A message that arrives inside another thread's send may still be
// ours: the unwrap runs inside the host's WM_COPYDATA (or IDRV_VEK_DELIVERY) and calls the
// window procedure directly, and the system then reports the host's send for it too. So the
// window procedure marks the unwrap while it runs it, and the first message that reaches the
// window procedure under the mark takes it: that is the one the unwrap hands on, because the
// unwrap sends it before it waits for anything. Taken once, the mark cannot be borrowed by a
// message that another thread sends while a handler waits in a send of its own.
//
// The value form of copy-data hands on a number, never a pointer, whoever sent it.
#pragma once

namespace client {

enum class Unwrapped { nothing, text, value };

class OwnDeliveryMark {
 public:
  explicit OwnDeliveryMark(Unwrapped what);
  ~OwnDeliveryMark();
  OwnDeliveryMark(const OwnDeliveryMark&) = delete;
  OwnDeliveryMark& operator=(const OwnDeliveryMark&) = delete;

  // What the running mark says for the first caller under it; nothing otherwise and after.
  static Unwrapped take();

 private:
  Unwrapped outer_;
};

}  // namespace client
