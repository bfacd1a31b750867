// The host's command lines that make it send to a client window, as a test in another process
// asks the host to:
//   send copydata <window> <message> <wParam> [text]    text form of copy-data
//   send value <window> <message> <wParam> <value>      value form of copy-data
//   send interface <window> <message> <wParam> [text]   an interface-library delivery
//   send direct <window> <message> <wParam> <lParam>    the bare message, lParam as given
//   send post <window> <message> <wParam> <lParam>      the same, posted
//   record <window> <message> <wParam> <size> [text]    a text-form record claiming `size`
//                                                       bytes and holding the text, cut or
//                                                       padded with NULs to that size
// <window> and the numbers are decimal (010 is ten) or 0x-hexadecimal, a negative one giving its
// two's complement; <message> is a name of the protocol
// (IDRV_SLOT_REQUEST, WM_CLOSE) or a number. The text is the rest of the line after one blank.
// They run on the host's thread, and each is traced as the host sends it. Each prints what came
// back, so that whoever typed it sees the driver's answer: the result of the send, the data word
// and text of a copy-data reply, whether an interface-library delivery was answered with the
// library's own answer, whether a post went out. A record claims at most 1 MiB. A send or record
// line that cannot be sent throws a Rejection (command_words.h) with its reason.
#pragma once

#include <ostream>
#include <string>

#include "host_commands.h"
#include "host_emulator.h"

namespace host {

// Nothing for a line that is no send command.
std::optional<CommandResult> applySendCommand(HostEmulator& host, const std::string& line,
                                              std::ostream& out);

// The lines that say what came back from a copy-data message and from a delivery through the
// interface library.
void describeReply(std::ostream& out, platform::MessageId id,
                   const std::optional<CopyDataAnswer>& reply);
void describeDelivery(std::ostream& out, const InterfaceAnswer& delivered);

}  // namespace host
