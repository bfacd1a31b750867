// The client's enumerations. Their numbers are shared with the host and with the public
// enumerations, so each is 32 bits wide and keeps its values.
#pragma once

#include <cstdint>

namespace cc {

enum class ipcType : std::int32_t { none = 0, wm = 1, vek = 2 };
enum class redundancyState : std::int32_t { unknown = 0, rx = 1, tx = 2 };
enum class driverState : std::int32_t { ok = 1, fail = 2 };

}  // namespace cc
