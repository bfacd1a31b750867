#include "common/message_origin.h"

#include <cstdint>
#include <utility>

namespace platform {
namespace origin {
namespace {

thread_local Level innermost;
thread_local int watches = 0;

std::uintptr_t windowNumber(WindowHandle window) {
  return reinterpret_cast<std::uintptr_t>(window) & 0xFFFF;
}

bool same(const Delivered& a, const Delivered& b) {
  return windowNumber(a.window) == windowNumber(b.window) && a.id == b.id && a.wParam == b.wParam &&
         a.lParam == b.lParam;
}

bool claim(Note& note, const Delivered& message) {
  if (!note.open || !same(note.message, message)) return false;
  note.open = false;
  return true;
}

}  // namespace

DeliveryScope::DeliveryScope(const Level& level) : outer_(std::exchange(innermost, level)) {}

DeliveryScope::~DeliveryScope() { innermost = outer_; }

void noteForeignSend(const Delivered& message) { innermost = Level{{}, {message, true}}; }

bool watching() { return watches > 0; }

int changeWatches(int by) { return watches += by; }

}  // namespace origin

bool isOwnThreadSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  return origin::claim(origin::innermost.ownThreadSend, {window, id, wParam, lParam});
}

bool isForeignSend(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  return origin::watching() &&
         origin::claim(origin::innermost.foreignSend, {window, id, wParam, lParam});
}

}  // namespace platform
