// How the interface library (ZELTIF32) and the host talk. Everything travels in WM_COPYDATA
// records, which Windows copies into the receiving process, so the same exchange works between
// threads and between processes. A record's data word holds one of the tags below; their upper
// 16 bits are no message number of the protocol, so the copy-data route never mistakes them.
#pragma once

#include <cstdint>
#include <optional>

namespace host::interface {

inline constexpr std::uintptr_t tagBase = std::uintptr_t{0x5A49} << 16;
// Library -> host: a message with its text. wParam of WM_COPYDATA: the window for the answer.
inline constexpr std::uintptr_t sendTag = tagBase | 1;
// Host -> library: the answer to a send, with the buffer as the host left it.
inline constexpr std::uintptr_t answerTag = tagBase | 2;
// Library -> host: asks for the message behind an IDRV_VEK_DELIVERY.
inline constexpr std::uintptr_t fetchTag = tagBase | 3;
// Host -> library: the message behind a delivery.
inline constexpr std::uintptr_t deliveryTag = tagBase | 4;

// The fixed part of every record; `length` bytes of text follow it.
struct Header {
  std::int32_t message = 0;
  std::int32_t wParam = 0;
  // send: the mode; answer: the host's result; fetch: the delivery id; delivery: its mark
  std::int32_t value = 0;
  std::int32_t length = 0;
  // Names the wait an answer belongs to: the library numbers its requests, the host echoes the
  // number, so each answer finds its own wait however the waits of one thread nest.
  std::int32_t exchange = 0;
};

// Longest text carried either way; a record claiming more is refused.
inline constexpr std::int32_t maximumLength = 4096;

// The host marks each delivery (1 to largestMark, 0 for none), and the library's answer to it
// carries the mark in bits 16 to 30 above the low 16 bits of the window's result, the bits the
// copy-data route carries too. The window must return that answer as it is; so the host sees
// whether what came back is the library's answer to this very delivery, or one the window made
// up or kept from another.
inline constexpr std::int32_t largestMark = 0x7FFF;

constexpr bool isMark(std::int32_t mark) { return mark >= 1 && mark <= largestMark; }

// A delivery without a mark, or with a value no mark can have, is answered unmarked.
constexpr std::intptr_t markedAnswer(std::int32_t mark, std::intptr_t result) {
  if (!isMark(mark)) return result;
  return static_cast<std::intptr_t>(mark) << 16 | (result & 0xFFFF);
}

// The window's result, when `answer` is the library's to the delivery of that mark.
constexpr std::optional<std::intptr_t> resultOfMarkedAnswer(std::int32_t mark,
                                                            std::intptr_t answer) {
  if (!isMark(mark)) return answer;
  if ((answer >> 16) != mark) return std::nullopt;
  return answer & 0xFFFF;
}

}  // namespace host::interface
