#include "host_messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// By number, for the look-up that every copy-data message a host or a client takes makes: the
// 16-bit numbers in pages of 256, and for each page that holds a named number where in `names`
// each of its numbers is, so that a look-up is two reads rather than a search.
constexpr std::size_t pageSize = 256;
constexpr std::size_t pageCount = [] {
  std::array<bool, pageSize> used{};
  std::size_t count = 0;
  for (const auto& [id, name] : names) {
    if (!used[id / pageSize]) ++count;
    used[id / pageSize] = true;
  }
  return count;
}();

struct NameIndex {
  // Per page, 0 when none of its numbers has a name, else the page's place in `entries` plus 1.
  std::array<std::uint8_t, pageSize> pages{};
  // Per number of a page, 0 when it has no name, else its place in `names` plus 1.
  std::array<std::array<std::uint8_t, pageSize>, pageCount> entries{};
};

constexpr NameIndex byNumber = [] {
  static_assert(std::size(names) < UINT8_MAX);
  NameIndex index;
  std::uint8_t nextPage = 0;
  for (std::size_t place = 0; place < std::size(names); ++place) {
    const auto id = names[place].first;
    if (id >= pageSize * pageSize) throw "message numbers have 16 bits";
    auto& page = index.pages[id / pageSize];
    if (page == 0) page = ++nextPage;
    index.entries[page - 1][id % pageSize] = static_cast<std::uint8_t>(place + 1);
  }
  return index;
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
  if (id >= pageSize * pageSize) return nullptr;
  const auto page = byNumber.pages[id / pageSize];
  if (page == 0) return nullptr;
  const auto entry = byNumber.entries[page - 1][id % pageSize];
  return entry == 0 ? nullptr : names[entry - 1].second;
}

}  // namespace hostlink
