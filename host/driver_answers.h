// What a driver's answer to one of the host's messages means, in the words that the host
// process and the console both print, so that one command says the same thing in either.
#pragma once

#include <ostream>
#include <string>

#include "platform.h"

namespace host {

// e.g. for IDRV_REQUEST_TX answered 0: "refused: the driver is not ok (or did not answer)".
std::string meaningOfAnswer(platform::MessageId id, long long answer);

// The line "<message> answered <answer>: <meaning>".
void describeAnswer(std::ostream& out, platform::MessageId id, long long answer);

}  // namespace host
