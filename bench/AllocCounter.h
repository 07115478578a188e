#pragma once
// Counts the heap allocations of the whole program: AllocCounter.cpp replaces
// the global operator new and delete of any binary it is linked into.
#include <cstdint>

namespace bench {

// Every operator new (any form) since the program started.
uint64_t allocationCount();

}  // namespace bench
