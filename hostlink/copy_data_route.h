// The copy-data route: a message and its text wrapped in WM_COPYDATA, both ways, and the reply
// area where the answer to the request a thread waits on is kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "copy_data_record.h"
#include "platform.h"

namespace hostlink {

// What the last answer that reached this thread carried. One per thread: an answer is matched
// to its request only by arriving while the request waits, and each thread waits on its own.
// The record being sent, and a value-form block, belong to each send instead: a send made while
// another waits (a handler may send) must not rebuild the record the other's receiver reads.
struct ReplyArea {
  char replyText[textBlockSize] = {};
  std::int32_t replyResult = 0;
  // Grows with every answer stored: a sender that finds it unchanged got no answer, and what the
  // area holds is an earlier request's.
  std::uint32_t answersStored = 0;
};
ReplyArea& replyArea();

// Sends the message with the 512 bytes that start at `text`, and copies up to
// min(replyCapacity, 512) bytes of the answer back the way strncpy does. The answer's result,
// or the previous one when no answer came.
int copyDataSend(platform::WindowHandle ownWindow, platform::WindowHandle hostWindow, int message,
                 int wParam, char* text, int replyCapacity);
// The same with a bound: nothing when the host window did not take the message within the
// timeout, and then the text and the reply area are as they were.
std::optional<int> copyDataSendWithin(platform::WindowHandle ownWindow,
                                      platform::WindowHandle hostWindow, int message, int wParam,
                                      char* text, int replyCapacity,
                                      std::chrono::milliseconds timeout);

// Stores an answer in the reply area, or unwraps a message, hands it to `ownWindow` and
// answers the sender with what its procedure returned.
void copyDataReceive(platform::WindowHandle ownWindow, platform::WindowHandle senderWindow,
                     const platform::CopyDataRecord* record);

}  // namespace hostlink
