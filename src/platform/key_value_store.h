#pragma once
// The platform's key-value cloud store as the iOS cloud copy uses it. The platform syncs it
// between the player's devices on its own schedule; changes from outside wait as event records
// {"type", "reason", "changed_values": {key: value}} until they are polled.
#include <string>
#include <vector>

#include "engine/json.h"

namespace velk {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // Exchanges with the cloud now; 0 = OK, else an error code.
    virtual int synchronize_key_values() = 0;
    // The value, or null.
    virtual Json get_key_value(const std::string& key) = 0;
    // Writes several keys; returns the keys refused.
    virtual std::vector<std::string> set_key_values(const Json& values) = 0;
    virtual int get_pending_event_count() const = 0;
    // The oldest waiting event, or null.
    virtual Json pop_pending_event() = 0;
    virtual std::string error_text(int code) const = 0;
};

}  // namespace velk
