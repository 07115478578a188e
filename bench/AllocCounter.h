#pragma once
// Counts the heap allocations of the whole program: every malloc, calloc,
// realloc and aligned allocation, from any library (Box2D allocates with
// malloc), and so every operator new. AllocCounter.cpp, linked into a binary,
// replaces the C library's allocation functions for it, or under
// AddressSanitizer listens to that sanitizer's allocator.
#include <cstdint>

namespace bench {

// Every allocation since the program started.
uint64_t allocationCount();

}  // namespace bench
