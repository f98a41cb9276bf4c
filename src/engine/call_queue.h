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
            std::vector<std::function<void()>> batch;
            batch.swap(pending_);
            for (auto& fn : batch) fn();
        }
    }

    size_t size() const { return pending_.size(); }
    bool empty() const { return pending_.empty(); }
    void clear() { pending_.clear(); }

private:
    std::vector<std::function<void()>> pending_;
};

}  // namespace velk
