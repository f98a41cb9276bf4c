#include "profile/profile_writer.h"

#include <algorithm>

namespace velk {

ProfileWriter::ProfileWriter(WriteFn write, RemoveFn remove, AppendFn append, RetryTimes retry)
    : write_(std::move(write)), remove_(std::move(remove)), append_(std::move(append)),
      retry_(retry) {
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
        // Appended texts add up: none replaces another or a whole file. The version being
        // written stays: its newer one waits behind it.
        auto waiting = queue_.end();
        if (!job.append)
            waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) {
                return !e.in_flight && !e.job.append && e.job.path == job.path;
            });
        if (waiting == queue_.end()) {
            queue_.push_back(Entry{std::move(job)});
        } else {
            ++stats_.replaced;
            // A file whose write failed waits for its retry whatever its content; a removal,
            // which cannot fail, goes at its turn.
            const bool inherits = waiting->failed && !job.remove;
            Entry fresh{std::move(job), false, inherits, inherits ? waiting->tried : 0};
            if (fresh.job.leads) {
                *waiting = std::move(fresh);
            } else {
                // Behind everything handed before it, the version it replaces included.
                std::move(waiting + 1, queue_.end(), waiting);
                queue_.back() = std::move(fresh);
            }
        }
    }
    wake_.notify_one();
}

bool ProfileWriter::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t round = ++round_;
    wake_.notify_all();
    done_.wait(lock, [&] { return settled(round); });
    return !std::any_of(queue_.begin(), queue_.end(),
                        [](const Entry& e) { return e.failed && !e.job.append; });
}

std::optional<ProfileWriter::Job> ProfileWriter::pending(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
        if (it->job.path == path) return it->job;
    return std::nullopt;
}

std::optional<bool> ProfileWriter::pending_removal(std::string_view path) const {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
        if (it->job.path == path) return it->job.remove;
    return std::nullopt;
}

ProfileWriter::Stats ProfileWriter::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

int ProfileWriter::next_due() const {
    for (size_t i = 0; i < queue_.size(); ++i) {
        const Entry& e = queue_[i];
        if (!e.failed || e.tried < round_) return static_cast<int>(i);
        if (e.job.leads) return -1;
    }
    return -1;
}

bool ProfileWriter::settled(uint64_t round) const {
    for (const Entry& e : queue_) {
        if (e.in_flight || !e.failed || e.tried < round) return false;
        if (e.job.leads) return true;  // what stands behind it waits for it
    }
    return true;
}

void ProfileWriter::finish(bool ok, std::optional<Job>& finished) {
    auto it =
        std::find_if(queue_.begin(), queue_.end(), [](const Entry& e) { return e.in_flight; });
    if (ok) {
        ++stats_.done;
        finished = std::move(it->job);
        queue_.erase(it);
    } else {
        ++stats_.failed;
        auto newer = queue_.end();
        if (!it->job.append)
            newer = std::find_if(it + 1, queue_.end(), [&](const Entry& e) {
                return !e.job.append && e.job.path == it->job.path;
            });
        if (newer == queue_.end()) {
            it->in_flight = false;
            it->failed = true;
        } else {
            // Handed while this one was being written: it replaces it and waits for the retry.
            ++stats_.replaced;
            newer->failed = true;
            newer->tried = it->tried;
            const bool leads = it->job.leads;
            finished = std::move(it->job);
            if (leads) {
                Entry moved = std::move(*newer);
                queue_.erase(newer);
                *it = std::move(moved);  // the profile keeps the place of its older version
            } else {
                queue_.erase(it);
            }
        }
        if (!retry_at_) {
            pause_ = pause_ <= 0 ? retry_.first : std::min(pause_ * 2, retry_.most);
            retry_at_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(pause_));
        }
    }
    if (std::none_of(queue_.begin(), queue_.end(), [](const Entry& e) { return e.failed; })) {
        pause_ = 0;
        retry_at_.reset();
    }
    // An endergy log that cannot be appended to is tried again too, but is no save that fails.
    failing_.store(std::any_of(queue_.begin(), queue_.end(),
                               [](const Entry& e) { return e.failed && !e.job.append; }),
                   std::memory_order_release);
}

namespace {
std::string text_of(const ProfileWriter::Job& job) {
    if (job.source) return job.source->text();
    return job.text ? job.text() : std::string();
}
}  // namespace

void ProfileWriter::run() {
    std::unique_lock lock(mutex_);
    std::optional<Job> finished;
    for (;;) {
        if (retry_at_ && Clock::now() >= *retry_at_) {
            retry_at_.reset();
            ++round_;
        }
        const int due = next_due();
        if (due < 0) {
            if (stop_) return;  // everything handed has landed or failed its last try
            if (retry_at_)
                wake_.wait_until(lock, *retry_at_);
            else
                wake_.wait(lock);
            continue;
        }
        Entry& entry = queue_[static_cast<size_t>(due)];
        entry.in_flight = true;
        entry.tried = round_;
        // The entry keeps its job (pending() reads it); the attempt holds its own references.
        Job job;
        job.path = entry.job.path;
        job.remove = entry.job.remove;
        job.append = entry.job.append;
        job.owner_only = entry.job.owner_only;
        job.text = entry.job.text;
        job.source = entry.job.source;
        lock.unlock();

        const auto start = Clock::now();
        bool ok = true;
        if (job.remove)
            remove_(job.path);
        else if (job.append)
            ok = append_ && append_(job.path, text_of(job));
        else
            ok = write_(job.path, text_of(job), job.owner_only);
        job = Job{};  // the snapshot is freed here, not under the lock
        const std::chrono::duration<double> spent = Clock::now() - start;

        lock.lock();
        finish(ok, finished);
        stats_.busy_seconds += spent.count();
        done_.notify_all();
        if (finished) {
            lock.unlock();
            finished.reset();
            lock.lock();
        }
    }
}

}  // namespace velk
