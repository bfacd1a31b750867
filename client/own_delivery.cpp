#include "own_delivery.h"

#include <utility>

namespace client {
namespace {

thread_local OwnDeliveryMark::Pending pendingMark;

Unwrapped take(Unwrapped what) {
  if (pendingMark.what != what) return Unwrapped::nothing;
  return std::exchange(pendingMark, OwnDeliveryMark::Pending{}).what;
}

}  // namespace

OwnDeliveryMark::OwnDeliveryMark(platform::WindowHandle window, Unwrapped what)
    : outer_(std::exchange(pendingMark, Pending{window, what})) {}

OwnDeliveryMark::~OwnDeliveryMark() { pendingMark = outer_; }

Unwrapped OwnDeliveryMark::origin(platform::WindowHandle window, platform::MessageId id,
                                  platform::WParam wParam, platform::LParam lParam) {
  const bool marked = pendingMark.window == window;
  if (platform::isOwnThreadSend(window, id, wParam, lParam)) {
    // Our own send; the value-form unwrap makes exactly one while its mark runs.
    return marked && take(Unwrapped::value) == Unwrapped::value ? Unwrapped::value
                                                                : Unwrapped::text;
  }
  if (!marked || platform::isForeignSend(window, id, wParam, lParam)) return Unwrapped::nothing;
  return take(Unwrapped::text);
}

}  // namespace client
