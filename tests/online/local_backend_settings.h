#pragma once
// The options of a velk-backend started inside a test and the online settings that point the
// game at it, as a data folder's `online_settings.json` holds them.
#include <string>

#include "engine/json.h"
#include "velk-backend/server/backend_server.h"

namespace velk::test {

constexpr const char* LOCAL_BACKEND_API_KEY = "velk-test-key-0123456789";

inline backend::ServerOptions local_backend_options() {
    backend::ServerOptions o;
    o.api_key = LOCAL_BACKEND_API_KEY;
    o.store.project_id = "velk-test";
    return o;
}

inline std::string local_backend_settings(const std::string& base) {
    Json s = {{"api_key", LOCAL_BACKEND_API_KEY},
              {"project_id", "velk-test"},
              {"auth_host", base},
              {"token_host", base},
              {"firestore_host", base},
              {"functions_base_url", base + "/functions/"},
              {"ca_file", ""},
              {"request_timeout_s", 5}};
    return to_json_text(s);
}

}  // namespace velk::test
