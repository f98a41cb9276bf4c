#pragma once
// Calls put off to the end of the current frame (deferred calls, deferred signal connections).
#include <cstddef>
#include <functional>
#include <vector>

namespace velk {

class CallQueue {
public:
    void push(std::function<void()> fn) { pending_.push_back(std::move(fn)); }

    // Runs every queued call, also the ones queued while flushing, in order. A call that keeps
    // queueing itself is cut off after a fixed number of passes and resumes next frame.
    void flush(int max_passes = 64) {
        for (int pass = 0; pass < max_passes && !pending_.empty(); ++pass) {
            // The two lists trade places and keep their room: a frame's calls allocate no list.
            // A flush from inside a call takes a list of its own.
            std::vector<std::function<void()>> own;
            std::vector<std::function<void()>>& batch = flushing_ ? own : spare_;
            batch.swap(pending_);
            const bool outer = !flushing_;
            flushing_ = true;
            for (auto& fn : batch) fn();
            batch.clear();
            if (outer) flushing_ = false;
        }
    }

    size_t size() const { return pending_.size(); }
    bool empty() const { return pending_.empty(); }
    void clear() { pending_.clear(); }

private:
    std::vector<std::function<void()>> pending_, spare_;
    bool flushing_ = false;
};

}  // namespace velk
