// How many times the process has allocated from the heap, and how many bytes it holds there.
// The binary that links allocation_counter.cpp replaces the global operator new and delete to
// count; the figures cover every thread, and every allocation made through operator new.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t allocationCount();
std::int64_t heapBytesHeld();
// The same count, of the calling thread's allocations only.
std::uint64_t threadAllocationCount();

}  // namespace bench
