#include "own_delivery.h"

#include <utility>

namespace client {
namespace {

thread_local Unwrapped pendingMark = Unwrapped::nothing;

}  // namespace

OwnDeliveryMark::OwnDeliveryMark(Unwrapped what) : outer_(std::exchange(pendingMark, what)) {}

OwnDeliveryMark::~OwnDeliveryMark() { pendingMark = outer_; }

Unwrapped OwnDeliveryMark::take() { return std::exchange(pendingMark, Unwrapped::nothing); }

}  // namespace client
