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

// What one delivery noted. The levels of a thread's nested deliveries form a chain through their
// own frames, innermost first: a send costs two pointer writes and no copy.
struct Level {
  enum class Kind { ownThreadSend, foreignSend };
  Delivered message;
  Kind kind = Kind::ownThreadSend;
  bool open = true;
  Level* outer = nullptr;
};

// The calling thread's innermost level. Declared here so that a scope is built in place by the
// sending code: a same-thread send is a handful of instructions, and a call into another unit
// (with the note passed as one block, read back wider than it was written) would be most of it.
inline constinit thread_local Level* innermost = nullptr;

class DeliveryScope {
 public:
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
  ~DeliveryScope() { innermost = level_.outer; }

 protected:
  DeliveryScope(WindowHandle window, MessageId id, WParam wParam, LParam lParam, Level::Kind kind)
      : level_{{window, id, wParam, lParam}, kind, true, innermost} {
    innermost = &level_;
  }

 private:
  Level level_;
};

// Around a send that calls a procedure of the sending thread itself.
class OwnThreadSend : public DeliveryScope {
 public:
  OwnThreadSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam)
      : DeliveryScope(window, id, wParam, lParam, Level::Kind::ownThreadSend) {}
};

// Around the procedure call for a message that another thread or process sent.
class ForeignSend : public DeliveryScope {
 public:
  ForeignSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam)
      : DeliveryScope(window, id, wParam, lParam, Level::Kind::foreignSend) {}
};

// For a backend that learns of another thread's or process's message only as its procedure is
// about to run (a system hook): the note becomes the innermost level, until the next such note,
// the end of the level it was made in, or the end of the watch (endForeignNotes).
void noteForeignSend(const Delivered& message);
void endForeignNotes();

// Whether a ForeignSendWatch lives on the calling thread. A backend counts its watches here;
// the result is the number after the change, so that it can act on the first and the last.
bool watching();
int changeWatches(int by);

}  // namespace platform::origin
