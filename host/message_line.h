// The start of a line that names one protocol message: its direction, its name (or its number,
// for a message the protocol does not name) and its two parameters. The trace and the console's
// recordings word them differently, each with formats of its own.
#pragma once

#include <string>

#include "trace.h"

namespace host {

// `unnamed` formats the number of a message without a name, as an unsigned int ("0x%04x").
std::string messageNameOrNumber(platform::MessageId id, const char* unnamed);

// "received " or "sent ", the name or number, then the parameters as `parameters` formats
// wParam as an unsigned long long and lParam as a long long (" wParam=0x%llx lParam=%lld").
std::string messageLineStart(const TraceEntry& entry, const char* unnamed, const char* parameters);

}  // namespace host
