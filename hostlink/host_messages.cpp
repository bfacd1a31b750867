#include "host_messages.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace hostlink {
namespace {

constexpr std::pair<MessageId, const char*> names[] = {
    {platform::message::create, "WM_CREATE"},
    {platform::message::destroy, "WM_DESTROY"},
    {platform::message::close, "WM_CLOSE"},
    {platform::message::copyData, "WM_COPYDATA"},
    {IDRV_VEK_DELIVERY, "IDRV_VEK_DELIVERY"},
    {IDRV_CLIENT_MESSAGE_IN, "IDRV_CLIENT_MESSAGE_IN"},
    {IDRV_CLIENT_MESSAGE_OUT, "IDRV_CLIENT_MESSAGE_OUT"},
    {IDRV_HOST_DISCONNECT, "IDRV_HOST_DISCONNECT"},
    {IDRV_QUERY_DRIVER_FAIL, "IDRV_QUERY_DRIVER_FAIL"},
    {IDRV_REQUEST_TX, "IDRV_REQUEST_TX"},
    {IDRV_QUERY_DRIVER_OK, "IDRV_QUERY_DRIVER_OK"},
    {IDRV_SET_RX, "IDRV_SET_RX"},
    {IDRV_DRAIN_POSTS, "IDRV_DRAIN_POSTS"},
    {IDRV_SEND_SLOT_RANGE, "IDRV_SEND_SLOT_RANGE"},
    {IDRV_REGISTER_WM, "IDRV_REGISTER_WM"},
    {IDRV_UNREGISTER, "IDRV_UNREGISTER"},
    {IDRV_SET_SLOT, "IDRV_SET_SLOT"},
    {IDRV_GET_SLOT, "IDRV_GET_SLOT"},
    {IDRV_SLOT_REQUEST, "IDRV_SLOT_REQUEST"},
    {IDRV_SET_HOST_WINDOW, "IDRV_SET_HOST_WINDOW"},
    {IDRV_SET_SLOT_ONLY, "IDRV_SET_SLOT_ONLY"},
    {IDRV_GET_REDUNDANCY, "IDRV_GET_REDUNDANCY"},
    {IDRV_SET_REDUNDANCY, "IDRV_SET_REDUNDANCY"},
    {IDRV_COPYDATA_REPLY, "IDRV_COPYDATA_REPLY"},
    {IDRV_REGISTER_VEK, "IDRV_REGISTER_VEK"},
    {IDRV_GET_MAX_INDEXES, "IDRV_GET_MAX_INDEXES"},
    {IDRV_GET_MAX_SOURCES, "IDRV_GET_MAX_SOURCES"},
    {IDRV_SEND_BUFFERED_REVERTIVES, "IDRV_SEND_BUFFERED_REVERTIVES"},
    {IDRV_GET_MAX_DATABASES, "IDRV_GET_MAX_DATABASES"},
    {IDRV_SET_REDUNDANCY_MASTER, "IDRV_SET_REDUNDANCY_MASTER"},
    {IDRV_GET_MAX_DEVICES, "IDRV_GET_MAX_DEVICES"},
};

// By number, for the look-up that every copy-data message a host or a client takes makes.
constexpr auto byNumber = [] {
  auto sorted = std::to_array(names);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& left, const auto& right) { return left.first < right.first; });
  return sorted;
}();

}  // namespace

MessageId messageNumber(const char* name) {
  const auto found = std::find_if(std::begin(names), std::end(names), [name](const auto& entry) {
    return std::string_view(entry.second) == name;
  });
  return found == std::end(names) ? 0 : found->first;
}

bool isHostMessage(MessageId id) { return id >= platform::message::user && messageName(id); }

const char* messageName(MessageId id) {
  const auto found =
      std::lower_bound(byNumber.begin(), byNumber.end(), id,
                       [](const auto& entry, MessageId wanted) { return entry.first < wanted; });
  return found == byNumber.end() || found->first != id ? nullptr : found->second;
}

}  // namespace hostlink
