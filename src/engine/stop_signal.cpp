/*
 * Turns SIGINT and SIGTERM into one process-wide flag: the handler only stores to it, and ordinary
 * code polls or clears it.
 */
#include "engine/stop_signal.h"

#include <atomic>
#include <csignal>

namespace velk {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int) {
    g_stop.store(true, std::memory_order_relaxed);
}

}  // namespace

void install_stop_signals() {
    // The static's initialiser runs once, even when first calls race.
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        // System calls that can be restarted resume instead of failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        return true;
    }();
    (void)installed;
}

bool stop_requested() {
    return g_stop.load(std::memory_order_relaxed);
}

void clear_stop_request() {
    g_stop.store(false, std::memory_order_relaxed);
}

}  // namespace velk
