// Which message arriving at the client's window is the one its own copy-data unwrap or
// interface-library delivery hands on.
//
// IDRV_SLOT_REQUEST and IDRV_CLIENT_MESSAGE_IN carry a pointer, which only means something when
// it comes from this thread. A message that arrives inside another thread's send may still be
// ours: the unwrap runs inside the host's WM_COPYDATA (or IDRV_VEK_DELIVERY) and calls the
// window procedure directly, and the system then reports the host's send for it too. So the
// window procedure marks the unwrap while it runs it, and the first message that reaches the
// window procedure under the mark takes it: that is the one the unwrap hands on, because the
// unwrap sends it before it waits for anything. Taken once, the mark cannot be borrowed by a
// message that another thread sends while a handler waits in a send of its own.
#pragma once

namespace client {

class OwnDeliveryMark {
 public:
  OwnDeliveryMark();
  ~OwnDeliveryMark();
  OwnDeliveryMark(const OwnDeliveryMark&) = delete;
  OwnDeliveryMark& operator=(const OwnDeliveryMark&) = delete;

  // True for the first caller under the running mark, false otherwise and ever after.
  static bool take();

 private:
  bool outer_;
};

}  // namespace client
