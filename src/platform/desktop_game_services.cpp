/*
 * Imitates a cloud account with files in a folder, answering through signals some time after each
 * request. A request draws its scripted answer, hands any file work to one worker thread and
 * starts a scene-tree timer. When the timer fires, the answer joins a queue on the main thread,
 * which emits it once its work is done. Results travel from worker to main thread in shared
 * objects that are read after the work's future is ready. The record of file versions this device
 * has seen is touched by worker jobs alone and decides whether a save is a conflict.
 */
#include "platform/desktop_game_services.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/json.h"
#include "engine/scene_tree.h"
#include "engine/services.h"

namespace velk {

namespace {

constexpr const char* SNAPSHOT_SUFFIX = ".snapshot.json";

// Snapshot names become file names in the cloud folder.
bool is_plain_name(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    // The unsigned type matters: std::isalnum is undefined for negative char values. Dots and
    // slashes fail the test, so a name cannot lead to another folder.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

Json meta_to_json(const SnapshotMeta& m) {
    return {{"unique_name", m.unique_name},           {"progress_value", m.progress_value},
            {"last_modified_ms", m.last_modified_ms}, {"played_time_ms", m.played_time_ms},
            {"device_name", m.device_name},           {"description", m.description}};
}

SnapshotMeta meta_from_json(const Json& j) {
    SnapshotMeta m;
    m.unique_name = json_str(j, "unique_name");
    m.progress_value = json_int(j, "progress_value");
    m.last_modified_ms = json_int(j, "last_modified_ms");
    m.played_time_ms = json_int(j, "played_time_ms");
    m.device_name = json_str(j, "device_name");
    m.description = json_str(j, "description");
    return m;
}

}  // namespace

std::unique_ptr<DesktopGameServices> DesktopGameServices::from_settings(Services& services) {
    auto text = services.data().read(SETTINGS_FILE, ReadLimit::SETTINGS);
    // No settings file is the plain case of a game without cloud, so it logs nothing, unlike an
    // unreadable file or a folder that cannot be made.
    if (!text) return nullptr;
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) {
        services.log().warn("Cloud", std::string(SETTINGS_FILE) + " illisible : pas de cloud");
        return nullptr;
    }
    std::string folder = json_str(*parsed.value, "cloud_folder");
    // {"platform": "ios"} selects the key-value store's stand-in over the same folder instead.
    if (folder.empty() || json_str(*parsed.value, "platform") == "ios") return nullptr;
    if (!make_dirs(folder, 0700)) {
        services.log().warn("Cloud", "dossier cloud impossible à créer : " + folder);
        return nullptr;
    }
    std::string device = json_str(*parsed.value, "device_name", "Desktop");
    return std::make_unique<DesktopGameServices>(
        services, std::make_unique<FsDataDir>(folder, services.log()), device);
}

DesktopGameServices::DesktopGameServices(Services& services, std::unique_ptr<DataDir> cloud,
                                         std::string device_name)
    : services_(services), cloud_(std::move(cloud)), device_name_(std::move(device_name)) {
    // Started in the body, when the mutex, queue and flags that the loop uses are all constructed.
    worker_ = std::thread([this] { worker_loop(); });
}

DesktopGameServices::~DesktopGameServices() {
    {
        std::lock_guard lock(jobs_mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    jobs_cv_.notify_all();
    worker_.join();
}

bool DesktopGameServices::start(std::string& error) {
    if (start_fails || !cloud_) {
        error = "services de jeu absents";
        return false;
    }
    return true;
}

void DesktopGameServices::script(Request request, Scripted answer) {
    scripts_[request].push_back(std::move(answer));
}

int DesktopGameServices::requests(Request r) const {
    auto it = counts_.find(r);
    return it == counts_.end() ? 0 : it->second;
}

DataDir& DesktopGameServices::cloud() {
    std::unique_lock lock(jobs_mutex_);
    // An empty queue is not enough: the last job has left the queue while it still runs, and idle_
    // covers that time.
    idle_cv_.wait(lock, [this] { return jobs_.empty() && idle_; });
    return *cloud_;
}

DesktopGameServices::Scripted DesktopGameServices::take(Request r) {
    // Counted before the script is looked at, so requests that never get an answer are included.
    ++counts_[r];
    auto& queue = scripts_[r];
    if (queue.empty()) return {};
    Scripted s = std::move(queue.front());
    queue.pop_front();
    return s;
}

// ---- The worker and the hand-over on the main thread

void DesktopGameServices::worker_loop() {
    std::unique_lock lock(jobs_mutex_);
    for (;;) {
        jobs_cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping alone does not end the loop; jobs still queued run first, which is what the
        // destructor relies on.
        if (jobs_.empty()) return;  // stopping, with every job asked for done
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        idle_ = false;
        // The job runs without the lock, so the main thread can queue more work without waiting
        // for file access.
        lock.unlock();
        job();
        lock.lock();
        idle_ = true;
        if (jobs_.empty()) idle_cv_.notify_all();
    }
}

std::shared_future<void> DesktopGameServices::on_worker(std::function<void()> work) {
    // A packaged_task can only be moved, but std::function needs a copyable target, hence the
    // shared pointer. An exception in the work is kept in the future instead of ending the worker
    // thread.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::shared_future<void> done = task->get_future().share();
    {
        std::lock_guard lock(jobs_mutex_);
        jobs_.push_back([task] { (*task)(); });
    }
    jobs_cv_.notify_one();
    return done;
}

void DesktopGameServices::later(double delay_s, std::shared_future<void> work,
                                std::function<void()> emit) {
    SceneTree* tree = services_.tree();
    // Without a tree there is no timer and so no answer, but work already given to the worker
    // still runs.
    if (!tree) return;
    tree->create_timer(delay_s < 0 ? latency_s : delay_s, true)
        ->timeout.connect(
            lifetime_,
            [this, work = std::move(work), emit = std::move(emit)] {
                due_.push_back({work, emit, services_.clock().ticks_msec()});
                deliver_due();
            },
            CONNECT_ONE_SHOT);
}

void DesktopGameServices::deliver_due() {
    while (!due_.empty()) {
        Answer& front = due_.front();
        // Only the front is examined, so a slow answer holds back those behind it and the order is
        // kept. Answers without file work have an invalid future and go straight out.
        if (front.work.valid() &&
            front.work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            const uint64_t waited = services_.clock().ticks_msec() - front.due_ms;
            // With a maximum of 0.25, an answer 249 ms past its time still waits for a later
            // frame; at 250 ms the loop goes on and blocks in get() below.
            if (waited < static_cast<uint64_t>(ANSWER_WAIT_MAX * 1000.0)) break;
        }
        // Taken off the queue before anything can throw or call back, so an answer is not
        // delivered twice.
        Answer answer = std::move(front);
        due_.pop_front();
        if (answer.work.valid()) answer.work.get();  // waits when past its wait; rethrows
        answer.emit();  // may ask again
    }
    SceneTree* tree = services_.tree();
    // The frame connection exists only while something waits; a later answer that has to wait
    // connects it again.
    if (due_.empty()) {
        due_poll_.disconnect();
    } else if (tree && !due_poll_.connected()) {
        due_poll_ = tree->process_frame.connect(lifetime_, [this] { deliver_due(); });
    }
}

// ---- Requests

void DesktopGameServices::query_signed_in() {
    Scripted s = take(Request::Query);
    if (s.kind == Scripted::Kind::Never) return;
    const bool refused = s.kind == Scripted::Kind::Refuse;
    // signed_in is read when the answer goes out, so a change made during the latency still
    // counts.
    later(s.delay_s, [this, refused] { authenticated.emit(!refused && signed_in); });
}

void DesktopGameServices::sign_in() {
    Scripted s = take(Request::SignIn);
    if (s.kind == Scripted::Kind::Never) return;
    const bool refused = s.kind == Scripted::Kind::Refuse;
    later(s.delay_s, [this, refused] { authenticated.emit(!refused && signed_in); });
}

namespace {

uint64_t text_hash(std::string_view text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::optional<Snapshot> DesktopGameServices::read_snapshot(const std::string& name,
                                                           std::optional<Version>* version) {
    if (version) version->reset();
    if (!is_plain_name(name)) return std::nullopt;
    auto text = cloud_->read(name + SNAPSHOT_SUFFIX);
    if (!text) return std::nullopt;
    // Set before parsing, so a damaged file still has a version and a save can tell that it
    // changed. An empty file gets none and is treated like a missing one.
    if (version && !text->empty()) *version = Version{text->size(), text_hash(*text)};
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    Snapshot snap;
    snap.content = json_str(*parsed.value, "content");
    if (const Json* m = json_find(*parsed.value, "meta"); m && m->is_object())
        snap.meta = meta_from_json(*m);
    return snap;
}

std::vector<SnapshotMeta> DesktopGameServices::read_listing() {
    std::vector<SnapshotMeta> out;
    const std::string suffix = SNAPSHOT_SUFFIX;
    for (const std::string& file : cloud_->list("")) {
        // The size test comes first to keep the subtraction from wrapping around, and it drops a
        // file named just like the suffix. "slot1.snapshot.json" has 19 characters, 14 of them
        // suffix, which leaves "slot1".
        if (file.size() <= suffix.size() ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // No version is asked for, so listing does not count as having seen a snapshot: a save
        // after a mere listing can still conflict.
        auto snap = read_snapshot(file.substr(0, file.size() - suffix.size()));
        if (snap && snap->meta) out.push_back(*snap->meta);
    }
    return out;
}

void DesktopGameServices::save_snapshot(const std::string& name, const std::string& description,
                                        const std::string& content, int64_t played_time_ms,
                                        int64_t progress_value) {
    Scripted s = take(Request::Save);
    // Left before any work is queued, so a save that is never answered writes nothing either.
    if (s.kind == Scripted::Kind::Never) return;
    using K = Scripted::Kind;
    SnapshotMeta meta;
    meta.unique_name = name;
    meta.progress_value = progress_value;
    // Stamped at the request, not when the worker gets to it. A time of 10.5 s with an offset of
    // -2 gives 8500.
    meta.last_modified_ms = static_cast<int64_t>(
        std::floor((services_.clock().unix_time() + server_clock_offset_s) * 1000.0));
    meta.played_time_ms = played_time_ms;
    meta.device_name = device_name_;
    meta.description = description;
    struct Result {
        bool conflict = false;
        bool ok = false;
        std::optional<Snapshot> stored;  // the stored copy a conflict shows
    };
    auto result = std::make_shared<Result>();
    auto work = on_worker([this, result, kind = s.kind, name, meta, content] {
        // The stored file is read once: its version for the check, its copy for a conflict.
        std::optional<Version> stored;
        std::optional<Snapshot> stored_copy = read_snapshot(name, &stored);
        auto seen = seen_.find(name);
        // Written by another device since this one last looked (or never looked at it).
        const bool changed = stored && (seen == seen_.end() || seen->second != stored);
        if (kind == K::Conflict || kind == K::EmptyThenConflict || (changed && kind == K::Normal)) {
            // Because of this, the same save sent again goes through, unless the file has changed
            // once more in between.
            seen_[name] = stored;  // the conflict shows this device the stored copy
            result->conflict = true;
            result->stored = std::move(stored_copy);
            return;
        }
        // A name that cannot be a file name is answered like a refusal, with saved reporting
        // false.
        result->ok = kind != K::Refuse && is_plain_name(name);
        if (!result->ok) return;
        const std::string file =
            to_json_text(Json{{"meta", meta_to_json(meta)}, {"content", content}});
        WriteOptions opts;
        opts.owner_only = true;  // a save carries the account's refresh token
        opts.durable = true;
        result->ok = cloud_->write(name + SNAPSHOT_SUFFIX, file, opts);
        // The version comes from the text just written, so this device's next save does not take
        // its own file for another's. After a failed write the old entry stays.
        if (result->ok) seen_[name] = Version{file.size(), text_hash(file)};
    });
    std::optional<Snapshot> other = s.conflicting;
    if (!other) other = Snapshot{content, meta};
    later(s.delay_s, work, [this, result, name, description, other = std::move(other)] {
        if (result->conflict)
            conflict.emit("SAVE", result->stored, other);
        else
            saved.emit(result->ok, name, description);
    });
}

void DesktopGameServices::load_snapshot(const std::string& name) {
    Scripted s = take(Request::Load);
    using K = Scripted::Kind;
    if (s.kind == K::Never) return;
    auto snap = std::make_shared<std::optional<Snapshot>>();
    std::shared_future<void> work;
    // A refused load queues no work: the snapshot stays empty, loaded reports none, and seen_ is
    // left alone.
    if (s.kind != K::Refuse) {
        work = on_worker([this, snap, name] {
            std::optional<Version> version;
            *snap = read_snapshot(name, &version);
            // Stored even when there is no file, so one that another device creates afterwards is
            // noticed by the next save.
            seen_[name] = version;
        });
    }
    if (s.kind == K::Conflict || s.kind == K::EmptyThenConflict) {
        // The default is resolved here because the delay may be doubled: with 0.05 the empty load
        // comes at 0.05 and the conflict at 0.1. Doubling -1 would leave both at the plain
        // latency.
        double delay = s.delay_s < 0 ? latency_s : s.delay_s;
        std::optional<Snapshot> other = s.conflicting;
        if (s.kind == K::EmptyThenConflict) {
            later(delay, [this] { loaded.emit(std::nullopt); });
            delay *= 2;
        }
        later(delay, work, [this, snap, other] { conflict.emit("LOAD", *snap, other); });
        return;
    }
    later(s.delay_s, work, [this, snap] { loaded.emit(*snap); });
}

void DesktopGameServices::list_snapshots() {
    Scripted s = take(Request::List);
    if (s.kind == Scripted::Kind::Never) return;
    auto listing = std::make_shared<std::vector<SnapshotMeta>>();
    std::shared_future<void> work;
    // A refusal looks like an empty cloud to the listener: the list is emitted without entries.
    if (s.kind != Scripted::Kind::Refuse)
        work = on_worker([this, listing] { *listing = read_listing(); });
    later(s.delay_s, work, [this, listing] { listed.emit(*listing); });
}

void DesktopGameServices::unlock_achievement(const std::string& console_id) {
    Scripted s = take(Request::Unlock);
    if (s.kind == Scripted::Kind::Never) return;
    // Starts as true for an accepted request and changes only if a write is tried, so unlocking an
    // achievement already in the file succeeds without writing.
    auto ok = std::make_shared<bool>(s.kind != Scripted::Kind::Refuse);
    std::shared_future<void> work;
    if (*ok) {
        work = on_worker([this, ok, console_id] {
            // A file that is missing or holds no array counts as an empty list.
            Json list = Json::array();
            if (auto text = cloud_->read(ACHIEVEMENTS_FILE))
                if (auto parsed = parse_json(*text); parsed && parsed.value->is_array())
                    list = *parsed.value;
            if (std::find(list.begin(), list.end(), console_id) == list.end()) {
                list.push_back(console_id);
                *ok = cloud_->write(ACHIEVEMENTS_FILE, to_json_text(list));
            }
        });
    }
    later(s.delay_s, work,
          [this, ok, console_id] { achievement_unlocked.emit(*ok, console_id); });
}

void DesktopGameServices::show_achievements() {
    services_.log().info("Cloud", "écran des succès (bureau) : " + std::string(ACHIEVEMENTS_FILE));
}

}  // namespace velk
