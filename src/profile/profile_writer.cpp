#include "profile/profile_writer.h"

#include <algorithm>
#include <chrono>

namespace velk {

ProfileWriter::ProfileWriter(WriteFn write, RemoveFn remove, AppendFn append)
    : write_(std::move(write)), remove_(std::move(remove)), append_(std::move(append)) {
    queue_.reserve(16);
    thread_ = std::thread([this] { run(); });
}

ProfileWriter::~ProfileWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ProfileWriter::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        ++stats_.handed;
        // Appended texts add up: none replaces another or a whole file.
        auto waiting = queue_.end();
        if (!job.append)
            waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) {
                return !j.append && j.path == job.path;
            });
        if (waiting == queue_.end()) {
            queue_.push_back(std::move(job));
        } else {
            ++stats_.replaced;
            if (job.leads) {
                *waiting = std::move(job);
            } else {
                // Behind everything handed before it, the version it replaces included.
                std::move(waiting + 1, queue_.end(), waiting);
                queue_.back() = std::move(job);
            }
        }
    }
    wake_.notify_one();
}

bool ProfileWriter::flush() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return queue_.empty() && !in_flight_; });
    const bool ok = !failed_;
    failed_ = false;
    return ok;
}

bool ProfileWriter::healthy() const {
    std::lock_guard lock(mutex_);
    return !failed_;
}

std::optional<ProfileWriter::Job> ProfileWriter::pending(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
        if (it->path == path) return *it;
    if (in_flight_ && in_flight_->path == path) return in_flight_;
    return std::nullopt;
}

std::optional<bool> ProfileWriter::pending_removal(std::string_view path) const {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
        if (it->path == path) return it->remove;
    if (in_flight_ && in_flight_->path == path) return in_flight_->remove;
    return std::nullopt;
}

ProfileWriter::Stats ProfileWriter::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

namespace {
std::string text_of(const ProfileWriter::Job& job) {
    if (job.source) return job.source->text();
    return job.text ? job.text() : std::string();
}
}  // namespace

void ProfileWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything handed is done
        in_flight_ = queue_.front();
        Job job = std::move(queue_.front());
        queue_.erase(queue_.begin());
        lock.unlock();

        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        if (job.remove)
            remove_(job.path);
        else if (job.append)
            ok = append_ && append_(job.path, text_of(job));
        else
            ok = write_(job.path, text_of(job), job.owner_only);
        job = Job{};  // the snapshot is freed here, not under the lock
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;

        lock.lock();
        in_flight_.reset();
        ++stats_.done;
        stats_.busy_seconds += spent.count();
        if (!ok) {
            ++stats_.failed;
            failed_ = true;
        }
        done_.notify_all();
    }
}

}  // namespace velk
