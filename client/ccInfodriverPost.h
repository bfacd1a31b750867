// One inbound event waiting on the client's queue until the window's thread delivers it.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::int32_t POST_SLOT_REQUEST = 37769;
inline constexpr std::int32_t POST_CLIENT_MESSAGE = 37770;

struct ccInfodriverPost {
  std::int32_t kind = 0;
  std::int32_t value = 0;  // the slot index of a slot request, else 0
  std::string text;
};
