#pragma once
// The file-backed double of the key-value store: one JSON object in `dev_icloud_store.json`,
// read afresh by every call and rewritten whole by every change. Its folder is the cloud: two
// game folders pointed at one folder behave like two devices on one account. Events of other
// devices are queued in memory by `remote_write` and `push_event`; with `watch_outside_writes`
// a change to the file by another game is announced too, as the platform would.
#include <deque>
#include <memory>
#include <string>

#include "engine/data_dir.h"
#include "platform/key_value_store.h"

namespace velk {

class DevICloudStore : public KeyValueStore {
public:
    static constexpr const char* STORE_FILE = "dev_icloud_store.json";
    static constexpr int SYNC_FAILED = 1;

    explicit DevICloudStore(DataDir& folder) : folder_(folder) {}
    DevICloudStore(std::unique_ptr<DataDir> owned) : owned_(std::move(owned)), folder_(*owned_) {}

    int synchronize_key_values() override { return fail_sync ? SYNC_FAILED : 0; }
    Json get_key_value(const std::string& key) override;
    std::vector<std::string> set_key_values(const Json& values) override;
    int get_pending_event_count() const override;
    Json pop_pending_event() override;
    std::string error_text(int code) const override;

    Json get_all_key_values() const;
    int remove_key(const std::string& key);
    void clear();
    // Another device's write, as it would arrive.
    void remote_write(const std::string& key, const Json& value,
                      const std::string& reason = "server");
    void push_event(const std::string& reason);
    // Events queued by tests in any shape (not every event is a record).
    void push_raw_event(Json event) { events_.push_back(std::move(event)); }

    bool fail_sync = false;
    // Another game writing the folder's file queues a "server" event with the keys it changed.
    // On from the start when the folder is shared, so the file as found counts as seen.
    void watch_outside_writes();

private:
    void write_all(const Json& all);
    void note_outside_writes() const;

    std::unique_ptr<DataDir> owned_;
    DataDir& folder_;
    mutable std::deque<Json> events_;
    bool watching_ = false;
    mutable Json seen_;  // the file's content as this game last wrote or saw it
};

}  // namespace velk
