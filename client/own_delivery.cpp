#include "own_delivery.h"

#include <utility>

namespace client {
namespace {

thread_local OwnDeliveryMark::Pending pendingMark;

}  // namespace

OwnDeliveryMark::OwnDeliveryMark(platform::WindowHandle window, Unwrapped what)
    : outer_(std::exchange(pendingMark, Pending{window, what})) {}

OwnDeliveryMark::~OwnDeliveryMark() { pendingMark = outer_; }

Unwrapped OwnDeliveryMark::take(platform::WindowHandle window) {
  if (pendingMark.window != window) return Unwrapped::nothing;
  return std::exchange(pendingMark, Pending{}).what;
}

}  // namespace client
