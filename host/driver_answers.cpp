#include "driver_answers.h"

#include "host_messages.h"
#include "message_line.h"

namespace host {

using namespace hostlink;

std::string meaningOfAnswer(platform::MessageId id, long long answer) {
  switch (id) {
    case IDRV_SLOT_REQUEST:
    case IDRV_CLIENT_MESSAGE_IN:
      return answer == 1 ? "queued for the driver, which takes it up when its thread dispatches"
                         : "not queued: the window did not take it";
    case IDRV_REQUEST_TX:
      return answer == 1 ? "obeyed, the driver is tx"
                         : "refused: the driver is not ok (or did not answer)";
    case IDRV_SET_RX:
      return answer == 0 ? "the driver is rx (it always answers 0)"
                         : "a driver answers 0 here; this one answered otherwise";
    case IDRV_QUERY_DRIVER_OK:
      return answer == 1 ? "ok" : "not ok";
    case IDRV_QUERY_DRIVER_FAIL:
      return answer == 1 ? "failed" : "not failed";
    default:
      return "the protocol gives this answer no meaning";
  }
}

void describeAnswer(std::ostream& out, platform::MessageId id, long long answer) {
  out << messageNameOrNumber(id, "0x%04x") << " answered " << answer << ": "
      << meaningOfAnswer(id, answer) << "\n";
}

}  // namespace host
