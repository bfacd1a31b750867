// The protocol trace an application can switch on: one line for every message between a
// client and its host, by name, with its parameters and the text it carries. Off by default;
// while off, a traced message costs one relaxed atomic load. Process-wide.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "platform.h"

namespace protocol_trace {

enum class Direction { sent, received };

using Sink = std::function<void(const std::string& line)>;

inline std::atomic<bool> active{false};

inline bool enabled() { return active.load(std::memory_order_relaxed); }
void setEnabled(bool on);
// The lines go to this sink, or to the debugger output channel while none is installed. The
// sink is called on the thread of the client whose message it is.
void setSink(Sink sink);

// Appends "ccInfodriver: sent IDRV_SET_SLOT wParam=0x5 lParam=0 text="on"", the layout of the
// host emulator's own trace. The text is read up to its first NUL, at most `textLimit` bytes;
// none when null.
void describe(std::string& line, Direction direction, platform::MessageId id,
              platform::WParam wParam, platform::LParam lParam, const char* text,
              std::size_t textLimit);

// Each thread keeps the string it builds its lines in: once warmed, a line allocates nothing
// beyond what the sink does with it.

void write(Direction direction, platform::MessageId id, platform::WParam wParam,
           platform::LParam lParam, const char* text = nullptr, std::size_t textLimit = 0);

// A line "ccInfodriver: " and the text, for what the trace must show although no message
// carries it (a missing host-locator library, no host for the device).
void writeNote(const std::string& text);

// What the client calls at each message: nothing more than the check while the trace is off.
inline void message(Direction direction, platform::MessageId id, platform::WParam wParam,
                    platform::LParam lParam, const char* text = nullptr,
                    std::size_t textLimit = 0) {
  if (enabled()) write(direction, id, wParam, lParam, text, textLimit);
}

inline void note(const std::string& text) {
  if (enabled()) writeNote(text);
}

}  // namespace protocol_trace
