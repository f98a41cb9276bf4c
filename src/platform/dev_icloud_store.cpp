/*
 * Keeps a key-value store in one JSON file that is read whole for each access and rewritten whole
 * for each change. Changes pass through write_all, which also refreshes the remembered contents.
 * Once watching is on, those contents are compared with the file when events are counted or a
 * write is made, and differences become change events. Events wait in a queue in the order they
 * were noticed.
 */
#include "platform/dev_icloud_store.h"

namespace velk {

Json DevICloudStore::get_all_key_values() const {
    auto text = folder_.read(STORE_FILE);
    if (!text) return Json::object();
    auto parsed = parse_json(*text);
    // A missing, unreadable or non-object file counts as an empty store.
    return parsed && parsed.value->is_object() ? *parsed.value : Json::object();
}

void DevICloudStore::write_all(const Json& all) {
    // What another game wrote since the last look is announced before it is written over.
    note_outside_writes();
    WriteOptions opts;
    opts.owner_only = true;  // it holds a copy of the save, refresh token included
    folder_.write(STORE_FILE, to_json_text(all), opts);
    // Remembering the new contents keeps the store from announcing its own write as an outside
    // one.
    seen_ = all;
}

void DevICloudStore::watch_outside_writes() {
    watching_ = true;
    // What is in the file now becomes the baseline, so existing keys are not announced.
    seen_ = get_all_key_values();
}

void DevICloudStore::note_outside_writes() const {
    if (!watching_) return;
    const Json now = get_all_key_values();
    if (now == seen_) return;
    // From {a:1, b:2} to {b:3, c:4} this collects b:3, c:4 and a:null, null marking a removed key.
    Json changed = Json::object();
    for (auto it = now.begin(); it != now.end(); ++it)
        if (const Json* was = json_find(seen_, it.key()); !was || *was != it.value())
            changed[it.key()] = it.value();
    for (auto it = seen_.begin(); it != seen_.end(); ++it)
        if (!now.contains(it.key())) changed[it.key()] = Json();
    seen_ = now;
    events_.push_back(
        {{"type", "key_value_changed"}, {"reason", "server"}, {"changed_values", changed}});
}

int DevICloudStore::get_pending_event_count() const {
    // Popping does not look at the file, so polling the count is what brings outside changes into
    // the queue.
    note_outside_writes();
    return static_cast<int>(events_.size());
}

Json DevICloudStore::get_key_value(const std::string& key) {
    const Json all = get_all_key_values();
    const Json* v = json_find(all, key);
    return v ? *v : Json();
}

std::vector<std::string> DevICloudStore::set_key_values(const Json& values) {
    std::vector<std::string> refused;
    Json all = get_all_key_values();
    if (values.is_object())
        for (auto it = values.begin(); it != values.end(); ++it) {
            const Json& v = it.value();
            // Other kinds, such as null, arrays and objects, are returned by key, and the stored
            // value stays as it was.
            if (v.is_string() || v.is_number() || v.is_boolean())
                all[it.key()] = v;
            else
                refused.push_back(it.key());
        }
    write_all(all);
    return refused;
}

Json DevICloudStore::pop_pending_event() {
    if (events_.empty()) return Json();
    Json e = std::move(events_.front());
    events_.pop_front();
    return e;
}

std::string DevICloudStore::error_text(int code) const {
    return code == 0             ? "OK"
           : code == SYNC_FAILED ? "échec simulé"
                                 : "erreur " + std::to_string(code);
}

int DevICloudStore::remove_key(const std::string& key) {
    Json all = get_all_key_values();
    all.erase(key);
    write_all(all);
    return 0;
}

void DevICloudStore::clear() {
    write_all(Json::object());
}

void DevICloudStore::remote_write(const std::string& key, const Json& value,
                                  const std::string& reason) {
    Json all = get_all_key_values();
    all[key] = value;
    // This updates the remembered contents too, so the change is announced once, by the event
    // below with the given reason.
    write_all(all);
    events_.push_back(
        {{"type", "key_value_changed"}, {"reason", reason}, {"changed_values", {{key, value}}}});
}

void DevICloudStore::push_event(const std::string& reason) {
    events_.push_back(
        {{"type", "key_value_changed"}, {"reason", reason}, {"changed_values", Json::object()}});
}

}  // namespace velk
