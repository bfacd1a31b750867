#include "own_delivery.h"

#include <utility>

namespace client {
namespace {

thread_local bool markPending = false;

}  // namespace

OwnDeliveryMark::OwnDeliveryMark() : outer_(std::exchange(markPending, true)) {}

OwnDeliveryMark::~OwnDeliveryMark() { markPending = outer_; }

bool OwnDeliveryMark::take() { return std::exchange(markPending, false); }

}  // namespace client
