#include "common/message_origin.h"

#include <cstdint>
#include <utility>

namespace platform {
namespace origin {
namespace {

// The one level a hook notes, which no frame of the platform's holds.
thread_local Level hooked;
thread_local int watches = 0;

std::uintptr_t windowNumber(WindowHandle window) {
  return reinterpret_cast<std::uintptr_t>(window) & 0xFFFF;
}

bool same(const Delivered& a, const Delivered& b) {
  return windowNumber(a.window) == windowNumber(b.window) && a.id == b.id && a.wParam == b.wParam &&
         a.lParam == b.lParam;
}

bool claim(Level::Kind kind, const Delivered& message) {
  Level* const level = innermost;
  if (!level || level->kind != kind || !level->open || !same(level->message, message)) {
    return false;
  }
  level->open = false;
  return true;
}

}  // namespace

void noteForeignSend(const Delivered& message) {
  Level* const outer = innermost == &hooked ? hooked.outer : innermost;
  hooked = Level{message, Level::Kind::foreignSend, true, outer};
  innermost = &hooked;
}

void endForeignNotes() {
  if (innermost == &hooked) innermost = hooked.outer;
}

bool watching() { return watches > 0; }

int changeWatches(int by) { return watches += by; }

}  // namespace origin

bool isOwnThreadSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  return origin::claim(origin::Level::Kind::ownThreadSend, {window, id, wParam, lParam});
}

bool isForeignSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  return origin::watching() &&
         origin::claim(origin::Level::Kind::foreignSend, {window, id, wParam, lParam});
}

}  // namespace platform
