// The counting operator new hands out malloc's memory and its delete frees it; GCC cannot see
// that they pair when it inlines them into the library's code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "alloc_count.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_news{0};
std::atomic<uint64_t> g_mallocs{0};
thread_local uint64_t t_news = 0;

// The tracer: stacks are kept in fixed arrays while tracing (printing allocates) and written
// at `trace_end`.
constexpr int TRACE_DEPTH = 28;
constexpr int TRACE_MAX = 1 << 16;
int g_trace_limit = -1;  // -1: not read yet; 0: off
thread_local bool t_tracing = false;
thread_local bool t_in_trace = false;
void* g_stacks[TRACE_MAX][TRACE_DEPTH];
int g_depths[TRACE_MAX];
std::size_t g_sizes[TRACE_MAX];
int g_traced = 0;

void record(std::size_t n) {
    if (g_traced >= g_trace_limit || g_traced >= TRACE_MAX) {
        ++g_traced;
        return;
    }
    t_in_trace = true;
    g_sizes[g_traced] = n;
    g_depths[g_traced] = backtrace(g_stacks[g_traced], TRACE_DEPTH);
    ++g_traced;
    t_in_trace = false;
}
}  // namespace

uint64_t velk::bench::new_count() { return t_news; }
uint64_t velk::bench::new_count_all_threads() { return g_news.load(std::memory_order_relaxed); }
uint64_t velk::bench::malloc_count() { return g_mallocs.load(std::memory_order_relaxed); }

void velk::bench::trace_begin() {
    if (g_trace_limit < 0) {
        const char* v = std::getenv("VELK_TRACE_ALLOCS");
        g_trace_limit = v ? std::atoi(v) : 0;
        void* warm[2];
        backtrace(warm, 2);  // loads the unwinder before any stack is taken
    }
    if (g_trace_limit <= 0) return;
    g_traced = 0;
    t_tracing = true;
}

void velk::bench::trace_end() {
    if (!t_tracing) return;
    t_tracing = false;
    const int kept = g_traced < g_trace_limit ? g_traced : g_trace_limit;
    std::fprintf(stderr, "== %d allocations traced\n", g_traced);
    for (int i = 0; i < kept && i < TRACE_MAX; ++i) {
        std::fprintf(stderr, "-- allocation %d: %zu bytes\n", i, g_sizes[i]);
        std::fflush(stderr);
        backtrace_symbols_fd(g_stacks[i], g_depths[i], STDERR_FILENO);
    }
}

void* operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    ++t_news;
    if (t_tracing && !t_in_trace) record(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers keep their own allocator
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}
#endif
