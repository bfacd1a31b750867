// The stand-in delivers every message of another thread itself and notes each as it calls the
// procedure, watched or not; a watch only makes the notes count.
#include "common/message_origin.h"
#include "platform.h"

namespace platform {

ForeignSendWatch::ForeignSendWatch() { origin::changeWatches(1); }

ForeignSendWatch::~ForeignSendWatch() { origin::changeWatches(-1); }

}  // namespace platform
