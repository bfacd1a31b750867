// Plants one fault in this process's infodriver: its window answers every IDRV_VEK_DELIVERY with
// a value of its own once the interface library has handed the message on, instead of returning
// the library's answer, as a driver does whose window procedure makes up its own result or
// mixes the answers up.
#pragma once

#include "platform.h"

namespace console::testing {

// The window's answer, given the library's.
using OwnAnswer = platform::MessageResult (*)(platform::MessageResult libraryAnswer);

// After the driver's window exists and before the first delivery.
void answerDeliveriesOnItsOwn(OwnAnswer answer);

}  // namespace console::testing
