// How many times the process has allocated from the heap. The binary that links
// allocation_counter.cpp replaces the global operator new to count; the count covers every
// thread.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t allocationCount();
// The same count, of the calling thread's allocations only.
std::uint64_t threadAllocationCount();

}  // namespace bench
