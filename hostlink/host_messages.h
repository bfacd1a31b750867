// The message numbers shared with the host process. They are fixed values of the protocol: the
// host was built with the same numbers, so none of them may change.
#pragma once

#include <cstdint>

#include "platform.h"

namespace hostlink {

using platform::MessageId;

inline constexpr MessageId IDRV_VEK_DELIVERY = 2074;
inline constexpr MessageId IDRV_CLIENT_MESSAGE_IN = 2121;
inline constexpr MessageId IDRV_CLIENT_MESSAGE_OUT = 2123;
inline constexpr MessageId IDRV_HOST_DISCONNECT = 2175;
inline constexpr MessageId IDRV_QUERY_DRIVER_FAIL = 2179;
inline constexpr MessageId IDRV_REQUEST_TX = 2180;
inline constexpr MessageId IDRV_QUERY_DRIVER_OK = 2181;
inline constexpr MessageId IDRV_SET_RX = 2190;
inline constexpr MessageId IDRV_DRAIN_POSTS = 2334;
inline constexpr MessageId IDRV_SEND_SLOT_RANGE = 2723;
inline constexpr MessageId IDRV_REGISTER_WM = 2724;
inline constexpr MessageId IDRV_UNREGISTER = 2725;
inline constexpr MessageId IDRV_SET_SLOT = 2726;
inline constexpr MessageId IDRV_GET_SLOT = 2727;
inline constexpr MessageId IDRV_SLOT_REQUEST = 2728;
inline constexpr MessageId IDRV_SET_HOST_WINDOW = 2729;
inline constexpr MessageId IDRV_SET_SLOT_ONLY = 2731;
inline constexpr MessageId IDRV_GET_REDUNDANCY = 2732;
inline constexpr MessageId IDRV_SET_REDUNDANCY = 2733;
inline constexpr MessageId IDRV_COPYDATA_REPLY = 2984;
inline constexpr MessageId IDRV_REGISTER_VEK = 49154;
inline constexpr MessageId IDRV_GET_MAX_INDEXES = 49233;
inline constexpr MessageId IDRV_GET_MAX_SOURCES = 49234;
inline constexpr MessageId IDRV_SEND_BUFFERED_REVERTIVES = 49238;
inline constexpr MessageId IDRV_GET_MAX_DATABASES = 49243;
inline constexpr MessageId IDRV_SET_REDUNDANCY_MASTER = 49244;
inline constexpr MessageId IDRV_GET_MAX_DEVICES = 49245;

// How a message parameter names a window: by the low 16 bits of its handle, which Windows
// resolves back to the whole handle.
inline platform::WParam windowNumber(platform::WindowHandle window) {
  return reinterpret_cast<std::uintptr_t>(window) & 0xFFFF;
}

// The protocol's name of a message ("IDRV_SET_SLOT", "WM_CLOSE"), or null for one it does not
// name. Traces and diagnostics print these.
const char* messageName(MessageId id);
// The number of a message the protocol names, or 0 for a name it does not know.
MessageId messageNumber(const char* name);
// A host message of the protocol (an IDRV_ number), as opposed to a system message.
bool isHostMessage(MessageId id);

}  // namespace hostlink
