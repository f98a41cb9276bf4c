#pragma once
// The platform seams and the registry of the game's global service objects. Nothing here is
// static: the app builds one Platform and one Services at start, tests build their own.
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/data_dir.h"
#include "engine/log.h"
#include "engine/os_info.h"
#include "engine/random.h"
#include "engine/resources.h"

namespace velk {

class SceneTree;

// What the game takes from its platform. The app fills it with the desktop implementations;
// tests fill it with doubles (ManualClock, MemoryDataDir, MemoryResources, a CaptureSink).
struct Platform {
    std::unique_ptr<Logger> log;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random> random;
    std::unique_ptr<DataDir> data;
    std::unique_ptr<Resources> resources;
    OsInfo os;

    // An all-in-memory platform for tests; `capture` (if given) receives every log line.
    static Platform for_tests(std::shared_ptr<CaptureSink> capture = nullptr, uint64_t seed = 1);
};

// What draws apart from the run's random source: the online and platform side (which banner
// shows, the ids it makes up) runs whenever its answers come, and must not move the run's draws.
enum class RandomStream : uint64_t { BANNERS = 0, IDS = 1 };

// The global objects (`SaveManager`, `GameManager`, `Tr`, ...), each created once in start-up
// order and destroyed in the reverse order; reached by type from every part.
class Services {
public:
    Services(Platform& platform, SceneTree* tree = nullptr) : platform_(platform), tree_(tree) {}
    ~Services() { clear(); }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    Platform& platform() const { return platform_; }
    Logger& log() const { return *platform_.log; }
    Clock& clock() const { return *platform_.clock; }
    // The run's random source: every draw of the game's rules.
    Random& random() const { return *platform_.random; }
    // A stream of its own for one purpose, seeded from the run's seed when first used.
    Random& random(RandomStream stream) const;
    DataDir& data() const { return *platform_.data; }
    Resources& resources() const { return *platform_.resources; }
    const OsInfo& os() const { return platform_.os; }
    SceneTree* tree() const { return tree_; }
    void set_tree(SceneTree* tree) { tree_ = tree; }

    // Registers `obj` as the service of type T (an interface type may be named explicitly:
    // add<Iface>(std::make_unique<Impl>()) ). Replaces a service of the same type.
    template <class T>
    T& add(std::unique_ptr<T> obj) {
        T* raw = obj.get();
        std::shared_ptr<void> holder(obj.release(), [](void* p) { delete static_cast<T*>(p); });
        for (auto& e : entries_)
            if (e.type == std::type_index(typeid(T))) {
                e.holder = std::move(holder);
                e.ptr = raw;
                return *raw;
            }
        entries_.push_back({std::type_index(typeid(T)), std::move(holder), raw});
        return *raw;
    }
    template <class T, class... A>
    T& emplace(A&&... args) {
        return add<T>(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Registers a service that someone else owns (a test's stack object, a fake).
    template <class T>
    T& add_ref(T& obj) {
        std::shared_ptr<void> holder;  // owns nothing
        for (auto& e : entries_)
            if (e.type == std::type_index(typeid(T))) {
                e.holder = holder;
                e.ptr = &obj;
                return obj;
            }
        entries_.push_back({std::type_index(typeid(T)), holder, &obj});
        return obj;
    }

    template <class T>
    T* find() const {
        for (auto& e : entries_)
            if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.ptr);
        return nullptr;
    }
    template <class T>
    T& get() const {
        if (T* p = find<T>()) return *p;
        throw std::logic_error(std::string("service not created: ") + typeid(T).name());
    }
    template <class T>
    bool has() const {
        return find<T>() != nullptr;
    }

    // Destroys the service of type T, if there is one.
    template <class T>
    void remove() {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->type == std::type_index(typeid(T))) {
                entries_.erase(it);
                return;
            }
    }

    void clear() {
        while (!entries_.empty()) entries_.pop_back();  // reverse order of creation
    }

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> holder;
        void* ptr;
    };
    Platform& platform_;
    SceneTree* tree_;
    std::vector<Entry> entries_;
    mutable std::array<std::unique_ptr<Random>, 2> streams_;
};

}  // namespace velk
