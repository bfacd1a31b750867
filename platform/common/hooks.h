// The test and application seams shared by both backends: where debugger output and message
// boxes go instead of the system, and the switch that makes window creation fail.
#pragma once

#include <string>

namespace platform::hooks {

// True when an installed sink took the line; the backend writes it itself otherwise.
bool divertDebugOutput(const char* text);
// True when an installed capture took the message box.
bool divertMessageBox(const char* text, const char* caption);
bool windowCreationFails();

}  // namespace platform::hooks
