// The client's own refusals, as lines on the debugger output channel.
#pragma once

namespace client {

// One line, "ccInfodriver: " followed by the message and a line feed, in a single call.
void diagnose(const char* message);

}  // namespace client
