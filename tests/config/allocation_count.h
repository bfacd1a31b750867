// How many times this thread has allocated through operator new: the binary that links
// allocation_count.cpp replaces the global operator new and delete to count.
#pragma once

#include <cstdint>

namespace config::testing {

std::uint64_t threadAllocations();

}  // namespace config::testing
