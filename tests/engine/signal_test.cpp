/*
 * Emits signals into lambdas that record what reached them, then compares the record with the
 * calls expected. Listeners are connected plainly, through a Lifetime whose end cuts the
 * connection, or with flags that make them fire once or wait in a CallQueue until flush(). Several
 * tests change the connections or emit again from inside a listener, while an emission is still
 * under way.
 */
#include "engine/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace velk;

TEST(Signal, DeliversInConnectionOrderWithTypedArguments) {
    Signal<int, const std::string&> s;
    std::vector<std::string> seen;
    s.connect([&](int n, const std::string& w) { seen.push_back(std::string("a").append(std::to_string(n)).append(w)); });
    s.connect([&](int n, const std::string& w) { seen.push_back(std::string("b").append(std::to_string(n)).append(w)); });
    s.emit(1, "x");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1x", "b1x"}));
}

TEST(Signal, DisconnectDuringEmissionStopsLaterListenersOnly) {
    Signal<> s;
    std::vector<int> calls;
    Connection second;
    s.connect([&] {
        calls.push_back(1);
        // Captured by reference because second is assigned only after this connect; by the first
        // emit it names the later listener, which is skipped in that same emission.
        second.disconnect();
    });
    second = s.connect([&] { calls.push_back(2); });
    s.connect([&] { calls.push_back(3); });
    s.emit();
    s.emit();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 1, 3}));
    EXPECT_FALSE(second.connected());
    EXPECT_EQ(s.connection_count(), 2u);
}

TEST(Signal, ListenerConnectedDuringEmissionWaitsForTheNextOne) {
    Signal<> s;
    int late = 0;
    bool added = false;
    s.connect([&] {
        if (!added) {
            added = true;
            s.connect([&] { ++late; });
        }
    });
    s.emit();
    EXPECT_EQ(late, 0);
    s.emit();
    EXPECT_EQ(late, 1);
}

TEST(Signal, ConnectionDiesWithItsListenerEvenMidEmission) {
    Signal<> s;
    struct Listener {
        Lifetime life;
        int calls = 0;
    };
    auto a = std::make_unique<Listener>();
    auto b = std::make_unique<Listener>();
    Listener* braw = b.get();
    s.connect(a->life, [&] {
        ++a->calls;
        b.reset();  // the second listener is freed by the first one's call
    });
    s.connect(braw->life, [braw] { ++braw->calls; });  // would touch freed memory if called
    s.emit();
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(s.connection_count(), 1u);
    // The first lambda reads through a, which is null from here on, so the next emission must not
    // reach it.
    a.reset();
    s.emit();
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST(Signal, OneShotAndDeferredConnections) {
    Signal<int> s;
    CallQueue q;
    std::vector<int> once, later;
    s.connect([&](int v) { once.push_back(v); }, CONNECT_ONE_SHOT);
    s.connect([&](int v) { later.push_back(v); }, CONNECT_DEFERRED, &q);
    s.emit(1);
    s.emit(2);
    EXPECT_EQ(once, std::vector<int>{1});
    EXPECT_TRUE(later.empty());
    // Each queued call has kept its own argument, so 1 and 2 arrive in order long after their
    // emits returned.
    q.flush();
    EXPECT_EQ(later, (std::vector<int>{1, 2}));
}

TEST(Signal, DeferredCallIsDroppedWhenItsOwnerDiedBeforeTheFlush) {
    Signal<> s;
    CallQueue q;
    int calls = 0;
    auto owner = std::make_unique<Lifetime>();
    s.connect(*owner, [&] { ++calls; }, CONNECT_DEFERRED, &q);
    s.emit();
    // The call is already in the queue at this point, so the owner's life has to be checked at the
    // flush and not just at the emit.
    owner.reset();
    q.flush();
    EXPECT_EQ(calls, 0);
}

TEST(Signal, ScopedConnectionDisconnectsWhenDropped) {
    Signal<> s;
    int calls = 0;
    {
        ScopedConnection c = s.connect([&] { ++calls; });
        s.emit();
    }
    s.emit();
    EXPECT_EQ(calls, 1);
}

TEST(Signal, NestedEmissionFromAListener) {
    Signal<int> s;
    std::vector<int> seen;
    s.connect([&](int v) {
        seen.push_back(v);
        // Emits from within the emission, ending at 3. The push comes first, so the values rise;
        // after the emit they would read 3, 2, 1.
        if (v < 3) s.emit(v + 1);
    });
    s.emit(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}
