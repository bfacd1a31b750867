// Plants one fault in this process's infodriver: its window answers every IDRV_VEK_DELIVERY with
// a value of its own once the interface library has handed the message on, instead of returning
// the library's answer, as a driver does whose window procedure makes up its own result.
#pragma once

#include "platform.h"

namespace console::testing {

// After the driver's window exists and before the first delivery.
void answerDeliveriesOnItsOwn(platform::MessageResult answer);

}  // namespace console::testing
