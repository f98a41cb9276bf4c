#include "platform/desktop_game_services.h"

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
    : services_(services), cloud_(std::move(cloud)), device_name_(std::move(device_name)) {}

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

DesktopGameServices::Scripted DesktopGameServices::take(Request r) {
    ++counts_[r];
    auto& queue = scripts_[r];
    if (queue.empty()) return {};
    Scripted s = std::move(queue.front());
    queue.pop_front();
    return s;
}

void DesktopGameServices::later(double delay_s, std::function<void()> fn) {
    SceneTree* tree = services_.tree();
    if (!tree) return;
    tree->create_timer(delay_s < 0 ? latency_s : delay_s, true)
        ->timeout.connect(lifetime_, std::move(fn), CONNECT_ONE_SHOT);
}

void DesktopGameServices::query_signed_in() {
    Scripted s = take(Request::Query);
    if (s.kind == Scripted::Kind::Never) return;
    const bool refused = s.kind == Scripted::Kind::Refuse;
    later(s.delay_s, [this, refused] { authenticated.emit(!refused && signed_in); });
}

void DesktopGameServices::sign_in() {
    Scripted s = take(Request::SignIn);
    if (s.kind == Scripted::Kind::Never) return;
    const bool refused = s.kind == Scripted::Kind::Refuse;
    later(s.delay_s, [this, refused] { authenticated.emit(!refused && signed_in); });
}

std::optional<Snapshot> DesktopGameServices::read_snapshot(const std::string& name) {
    if (!is_plain_name(name)) return std::nullopt;
    auto text = cloud_->read(name + SNAPSHOT_SUFFIX);
    if (!text) return std::nullopt;
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    Snapshot snap;
    snap.content = json_str(*parsed.value, "content");
    if (const Json* m = json_find(*parsed.value, "meta"); m && m->is_object())
        snap.meta = meta_from_json(*m);
    return snap;
}

std::string DesktopGameServices::stored_version(const std::string& name) {
    if (!is_plain_name(name)) return "";
    return cloud_->read(name + SNAPSHOT_SUFFIX).value_or("");
}

std::vector<SnapshotMeta> DesktopGameServices::read_listing() {
    std::vector<SnapshotMeta> out;
    const std::string suffix = SNAPSHOT_SUFFIX;
    for (const std::string& file : cloud_->list("")) {
        if (file.size() <= suffix.size() ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        auto snap = read_snapshot(file.substr(0, file.size() - suffix.size()));
        if (snap && snap->meta) out.push_back(*snap->meta);
    }
    return out;
}

void DesktopGameServices::save_snapshot(const std::string& name, const std::string& description,
                                        const std::string& content, int64_t played_time_ms,
                                        int64_t progress_value) {
    Scripted s = take(Request::Save);
    if (s.kind == Scripted::Kind::Never) return;
    SnapshotMeta meta;
    meta.unique_name = name;
    meta.progress_value = progress_value;
    meta.last_modified_ms = static_cast<int64_t>(
        std::floor((services_.clock().unix_time() + server_clock_offset_s) * 1000.0));
    meta.played_time_ms = played_time_ms;
    meta.device_name = device_name_;
    meta.description = description;
    const std::string stored = stored_version(name);
    auto seen = seen_.find(name);
    // Written by another device since this one last looked (or never looked at it).
    const bool changed = !stored.empty() && (seen == seen_.end() || seen->second != stored);
    if (s.kind == Scripted::Kind::Conflict || s.kind == Scripted::Kind::EmptyThenConflict ||
        (changed && s.kind == Scripted::Kind::Normal)) {
        std::optional<Snapshot> other = s.conflicting;
        if (!other) other = Snapshot{content, meta};
        seen_[name] = stored;  // the conflict shows this device the stored copy
        later(s.delay_s,
              [this, name, other] { conflict.emit("SAVE", read_snapshot(name), other); });
        return;
    }
    bool ok = s.kind != Scripted::Kind::Refuse && is_plain_name(name);
    if (ok) {
        const std::string file =
            to_json_text(Json{{"meta", meta_to_json(meta)}, {"content", content}});
        WriteOptions opts;
        opts.owner_only = true;  // a save carries the account's refresh token
        opts.durable = true;
        ok = cloud_->write(name + SNAPSHOT_SUFFIX, file, opts);
        if (ok) seen_[name] = file;
    }
    later(s.delay_s, [this, ok, name, description] { saved.emit(ok, name, description); });
}

void DesktopGameServices::load_snapshot(const std::string& name) {
    Scripted s = take(Request::Load);
    using K = Scripted::Kind;
    if (s.kind == K::Never) return;
    std::optional<Snapshot> snap = s.kind == K::Refuse ? std::nullopt : read_snapshot(name);
    if (s.kind != K::Refuse) seen_[name] = stored_version(name);
    if (s.kind == K::Conflict || s.kind == K::EmptyThenConflict) {
        double delay = s.delay_s < 0 ? latency_s : s.delay_s;
        std::optional<Snapshot> other = s.conflicting;
        if (s.kind == K::EmptyThenConflict) {
            later(delay, [this] { loaded.emit(std::nullopt); });
            delay *= 2;
        }
        later(delay, [this, snap, other] { conflict.emit("LOAD", snap, other); });
        return;
    }
    later(s.delay_s, [this, snap] { loaded.emit(snap); });
}

void DesktopGameServices::list_snapshots() {
    Scripted s = take(Request::List);
    if (s.kind == Scripted::Kind::Never) return;
    std::vector<SnapshotMeta> listing;
    if (s.kind != Scripted::Kind::Refuse) listing = read_listing();
    later(s.delay_s, [this, listing] { listed.emit(listing); });
}

void DesktopGameServices::unlock_achievement(const std::string& console_id) {
    Scripted s = take(Request::Unlock);
    if (s.kind == Scripted::Kind::Never) return;
    bool ok = s.kind != Scripted::Kind::Refuse;
    if (ok) {
        Json list = Json::array();
        if (auto text = cloud_->read(ACHIEVEMENTS_FILE))
            if (auto parsed = parse_json(*text); parsed && parsed.value->is_array())
                list = *parsed.value;
        if (std::find(list.begin(), list.end(), console_id) == list.end()) {
            list.push_back(console_id);
            ok = cloud_->write(ACHIEVEMENTS_FILE, to_json_text(list));
        }
    }
    later(s.delay_s, [this, ok, console_id] { achievement_unlocked.emit(ok, console_id); });
}

void DesktopGameServices::show_achievements() {
    services_.log().info("Cloud", "écran des succès (bureau) : " + std::string(ACHIEVEMENTS_FILE));
}

}  // namespace velk
