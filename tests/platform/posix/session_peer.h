// What the peer process of the session tests understands: messages to its windows, and how it
// is started.
#pragma once

#include <cstdint>

#include "platform.h"

namespace platform::testing::peer {

inline constexpr const char* className = "ZeltSessionPeer";
inline constexpr const char* messageOnlyClassName = "ZeltSessionPeerMessageOnly";

namespace message {
// Answers lParam + 1.
inline constexpr MessageId echo = platform::message::user + 1;
// Sends echo with lParam to the window in wParam and answers that answer + 1.
inline constexpr MessageId bounce = platform::message::user + 2;
// Never returns: the peer is killed while a send waits on it.
inline constexpr MessageId hang = platform::message::user + 3;
// Posted with lParam 0, 1, 2, ...
inline constexpr MessageId numbered = platform::message::user + 4;
// Answers how many numbered posts came, or -1 when one came out of order.
inline constexpr MessageId countNumbered = platform::message::user + 5;
// Ends the peer's message loop.
inline constexpr MessageId stop = platform::message::user + 6;
// Answers how many broadcasts of `broadcast` reached this window.
inline constexpr MessageId countBroadcasts = platform::message::user + 7;
// Answers whether the procedure runs for another thread's or process's send.
inline constexpr MessageId askInSend = platform::message::user + 8;
// Answers the lParam as it arrived, to show that a pointer crosses as a number.
inline constexpr MessageId lParamBack = platform::message::user + 9;
// Answers lParam + 1 after wParam milliseconds.
inline constexpr MessageId slowEcho = platform::message::user + 10;
// Sends the window in wParam a WM_COPYDATA of `copyDataBackSize` bytes, each lParam, with the
// data word lParam, and answers that answer.
inline constexpr MessageId copyDataBack = platform::message::user + 11;
inline constexpr std::uint32_t copyDataBackSize = 512;
// A message of the registered range, which broadcasts carry.
inline constexpr MessageId broadcast = 0xC123;
}  // namespace message

// What the peer answers a WM_COPYDATA with: every byte in its place, the size and the data word
// count, so a byte lost, moved or made up changes the answer.
inline MessageResult copyDataDigest(const CopyDataRecord& copy) {
  auto digest = static_cast<std::uint64_t>(copy.data) * 0x9E3779B97F4A7C15ull + copy.size;
  const auto* bytes = static_cast<const unsigned char*>(copy.bytes);
  for (std::uint32_t i = 0; i < copy.size; ++i) digest = digest * 31 + bytes[i];
  return static_cast<MessageResult>(digest & 0x7FFFFFFFFFFFull);
}

}  // namespace platform::testing::peer
