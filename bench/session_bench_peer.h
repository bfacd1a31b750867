// The other process of the cross-process benchmarks: zelt_bench_session_peer serves one window
// of the stand-in (echo, bounce, and counted posts) until its input ends.
#pragma once

#include <cstdint>
#include <memory>

#include "child_process.h"
#include "platform.h"

namespace bench {

namespace peerMessage {
// Answers lParam + 1.
inline constexpr platform::MessageId echo = platform::message::user + 1;
// Sends echo with the same lParam to the window in wParam and answers that answer + 1.
inline constexpr platform::MessageId bounce = platform::message::user + 2;
// Sent as the data word of a WM_COPYDATA: the block goes back at once in a WM_COPYDATA of the
// peer's own to the window in wParam, as the host answers on the copy-data route, and the
// answer is that answer + 2.
inline constexpr std::uintptr_t copyDataBounce = 0x424F554E;
// Posted: counted.
inline constexpr platform::MessageId counted = platform::message::user + 10;
// Answers how many counted posts were dispatched so far.
inline constexpr platform::MessageId countedSoFar = platform::message::user + 11;
}  // namespace peerMessage

class SessionPeer {
 public:
  SessionPeer();
  platform::WindowHandle window() const { return window_; }
  pid_t pid() const { return process_.pid(); }

 private:
  host::ChildProcess process_;
  platform::WindowHandle window_ = nullptr;
};

}  // namespace bench
