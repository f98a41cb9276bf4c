#pragma once
// Typed observer connections. Delivery is synchronous and in connection order; listeners that
// connect during an emission are first called on the next one, listeners that disconnect (or
// whose owner dies) during an emission are not called after that point.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/call_queue.h"

namespace velk {

// A token whose death ends every connection made on behalf of its owner. Objects that listen
// hold one as a member; it dies with them.
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) : Lifetime() {}  // a copy is a different owner
    Lifetime& operator=(const Lifetime&) { return *this; }
    std::weak_ptr<void> weak() const { return token_; }
    // Ends every connection and weak handle tied to this owner now, before the owner dies.
    void reset() { token_ = std::make_shared<char>(0); }

private:
    std::shared_ptr<void> token_;
};

enum ConnectFlags : unsigned {
    CONNECT_DEFAULT = 0,
    CONNECT_ONE_SHOT = 1,  // disconnects itself before its first call
    CONNECT_DEFERRED = 2,  // the call is queued on the given CallQueue instead of made at once
};

namespace detail {
struct SlotBase {
    bool alive = true;
    virtual ~SlotBase() = default;
};
}  // namespace detail

// A handle to one connection; it does not keep the connection alive, and dropping it does not
// disconnect (see ScopedConnection for that).
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotBase> s) : slot_(std::move(s)) {}
    void disconnect() {
        if (auto s = slot_.lock()) s->alive = false;
        slot_.reset();
    }
    bool connected() const {
        auto s = slot_.lock();
        return s && s->alive;
    }

private:
    std::weak_ptr<detail::SlotBase> slot_;
};

class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(c) {}  // NOLINT: implicit on purpose
    ScopedConnection(ScopedConnection&& o) noexcept : c_(o.c_) { o.c_ = {}; }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.disconnect();
            c_ = o.c_;
            o.c_ = {};
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { c_.disconnect(); }
    void disconnect() { c_.disconnect(); }
    bool connected() const { return c_.connected(); }

private:
    Connection c_;
};

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Fn fn, unsigned flags = CONNECT_DEFAULT, CallQueue* queue = nullptr) {
        auto s = std::make_shared<Slot>();
        s->fn = std::move(fn);
        s->flags = flags;
        s->queue = queue;
        slots_.push_back(s);
        return Connection(s);
    }

    // The connection ends when `owner` dies.
    Connection connect(const Lifetime& owner, Fn fn, unsigned flags = CONNECT_DEFAULT,
                       CallQueue* queue = nullptr) {
        auto s = std::make_shared<Slot>();
        s->fn = std::move(fn);
        s->flags = flags;
        s->queue = queue;
        s->owner = owner.weak();
        s->has_owner = true;
        slots_.push_back(s);
        return Connection(s);
    }

    void emit(Args... args) {
        if (slots_.empty()) return;
        ++emitting_;
        // Listeners added during the emission are not called by it; the count is fixed here.
        const size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            std::shared_ptr<Slot> s = slots_[i];  // keeps the slot alive through its own call
            if (!s->alive) continue;
            if (s->has_owner && s->owner.expired()) {
                s->alive = false;
                continue;
            }
            if (s->flags & CONNECT_ONE_SHOT) s->alive = false;
            if ((s->flags & CONNECT_DEFERRED) && s->queue) {
                std::weak_ptr<void> owner = s->owner;
                bool has_owner = s->has_owner;
                s->queue->push([fn = s->fn, owner, has_owner,
                                tup = std::tuple<std::decay_t<Args>...>(args...)]() mutable {
                    if (has_owner && owner.expired()) return;
                    std::apply(fn, tup);
                });
            } else {
                s->fn(args...);
            }
        }
        if (--emitting_ == 0) compact();
    }

    void operator()(Args... args) { emit(args...); }

    // Live connections (whose owner still lives).
    size_t connection_count() const {
        return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [](auto& s) {
            return s->alive && !(s->has_owner && s->owner.expired());
        }));
    }

    void disconnect_all() {
        for (auto& s : slots_) s->alive = false;
        if (emitting_ == 0) slots_.clear();
    }

private:
    struct Slot : detail::SlotBase {
        Fn fn;
        unsigned flags = 0;
        CallQueue* queue = nullptr;
        std::weak_ptr<void> owner;
        bool has_owner = false;
    };

    void compact() {
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                    [](auto& s) {
                                        return !s->alive || (s->has_owner && s->owner.expired());
                                    }),
                     slots_.end());
    }

    std::vector<std::shared_ptr<Slot>> slots_;
    int emitting_ = 0;
};

}  // namespace velk
