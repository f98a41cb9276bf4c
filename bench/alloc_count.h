#pragma once
// The benchmark program's counting allocators: every C++ allocation (operator new) and every
// allocation of the C heap (malloc, calloc, realloc: the libraries' own too). Read a count
// before and after a frame.
#include <cstdint>

namespace velk::bench {

uint64_t new_count();
// Stays 0 under the sanitizers, which keep their own allocator.
uint64_t malloc_count();

}  // namespace velk::bench
