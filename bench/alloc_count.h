#pragma once
// The benchmark program's counting allocators: every C++ allocation (operator new) and every
// allocation of the C heap (malloc, calloc, realloc: the libraries' own too). Read a count
// before and after a frame.
//
// To find where a frame allocates, run a benchmark with VELK_TRACE_ALLOCS=N in the
// environment: the C++ allocations of the thread that calls `trace_begin` are written to
// stderr with their call stacks (as `binary(+offset)`, for `addr2line -f -C -i -e`) until
// `trace_end`, N stacks at most.
#include <cstdint>

namespace velk::bench {

// C++ allocations of the calling thread, and of every thread (the profile writer's too).
uint64_t new_count();
uint64_t new_count_all_threads();
// Stays 0 under the sanitizers, which keep their own allocator.
uint64_t malloc_count();

// Does nothing unless VELK_TRACE_ALLOCS is set.
void trace_begin();
void trace_end();

}  // namespace velk::bench
