// Where the message a window procedure is handling came from, as far as the backends can tell
// (see isOwnThreadSend and isForeignSend in platform.h). The backends feed it: each send that
// calls a procedure of the sending thread, and each message another thread or process sent.
//
// Each delivery notes its message; the first ask that names that very message claims the note,
// so a later message with the same window and parameters finds none. Deliveries nest: a note
// lives as long as its delivery, hides what an outer delivery noted, and gives it back at the
// end, so a message never finds a note that an enclosing delivery left unclaimed.
#pragma once

#include "platform.h"

namespace platform::origin {

// A message as a procedure receives it. Windows are compared by their low 16 bits, which name
// a window whichever form of its handle a sender used.
struct Delivered {
  WindowHandle window = nullptr;
  MessageId id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

struct Note {
  Delivered message;
  bool open = false;
};

// What the innermost delivery on this thread noted: one of the two, or neither.
struct Level {
  Note ownThreadSend;
  Note foreignSend;
};

class DeliveryScope {
 public:
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
  ~DeliveryScope();

 protected:
  explicit DeliveryScope(const Level& level);

 private:
  Level outer_;
};

// Around a send that calls a procedure of the sending thread itself.
class OwnThreadSend : public DeliveryScope {
 public:
  explicit OwnThreadSend(const Delivered& message) : DeliveryScope({{message, true}, {}}) {}
};

// Around the procedure call for a message that another thread or process sent.
class ForeignSend : public DeliveryScope {
 public:
  explicit ForeignSend(const Delivered& message) : DeliveryScope({{}, {message, true}}) {}
};

// For a backend that learns of another thread's or process's message only as its procedure is
// about to run (a system hook): the note replaces the innermost level's until an ask claims it
// or the level ends.
void noteForeignSend(const Delivered& message);

// Whether a ForeignSendWatch lives on the calling thread. A backend counts its watches here;
// the result is the number after the change, so that it can act on the first and the last.
bool watching();
int changeWatches(int by);

}  // namespace platform::origin
