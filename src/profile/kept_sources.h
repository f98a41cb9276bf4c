#pragma once
// Kept objects that the frame fills and hands to the profile writer (ProfileWriter::Job's
// `source`), so that a hand-over allocates nothing once warm. The frame may fill one again once
// the writer holds no job of it (its `use_count` is 1).
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace velk {

// The writer holds at most two jobs of a file (one being written, one waiting), so with the one
// the frame fills, this many kept sources of a file are never all held.
inline constexpr size_t KEPT_SOURCES_PER_FILE = 3;

template <class T>
class KeptSources {
public:
    // Until `count` are kept, makes them, each filled by `fill(T&)`: they take their room now
    // (at the first hand-over), not in a later burst of saves.
    template <class Fill>
    void keep(size_t count, Fill&& fill) {
        while (pool_.size() < count) {
            pool_.push_back(std::make_shared<T>());
            fill(*pool_.back());
        }
    }
    // A kept one the writer holds no job of, taken in turn, so that each follows the content
    // as it grows; a new one only while more jobs wait than are kept.
    std::shared_ptr<T> take() {
        for (size_t k = 0; k < pool_.size(); ++k) {
            const size_t i = (turn_ + k) % pool_.size();
            if (pool_[i].use_count() == 1) {
                // The writer's last release of it happens before what the frame now writes.
                std::atomic_thread_fence(std::memory_order_acquire);
                turn_ = i + 1;
                return pool_[i];
            }
        }
        pool_.push_back(std::make_shared<T>());
        turn_ = 0;
        return pool_.back();
    }
    size_t size() const { return pool_.size(); }

private:
    std::vector<std::shared_ptr<T>> pool_;
    size_t turn_ = 0;
};

}  // namespace velk
