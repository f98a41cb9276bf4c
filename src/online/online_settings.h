#pragma once
// Where the backend lives: the deployment settings of the online features. They come from
// `online_settings.json` in the per-user data folder when the player put one there, else from
// the game's resources; without complete settings the online features stay off.
#include <optional>
#include <string>

#include "engine/json.h"

namespace velk {

class DataDir;
class Logger;
class Resources;

struct OnlineSettings {
    static constexpr const char* FILE_NAME = "online_settings.json";
    static constexpr const char* RESOURCE_PATH = "resources/online_settings.json";

    std::string api_key;
    std::string project_id;
    // Each service address is "https://host[:port]" with an optional path prefix under which
    // its requests are built (emulators and proxies serve there), e.g.
    // "http://127.0.0.1:9099/identitytoolkit.googleapis.com".
    std::string auth_host;           // identity service
    std::string token_host;          // secure-token service
    std::string firestore_host;      // document database
    std::string functions_base_url;  // cloud functions, ending with "/"
    std::string ca_file;             // an extra trusted certificate bundle ("": none)
    double request_timeout_s = 15.0;

    // True when every host and the key and project are set.
    bool enabled() const;

    std::string auth_url() const;       // AUTH_URL
    std::string token_url() const;      // TOKEN_URL
    std::string firestore_url() const;  // FIRESTORE_URL, the document base
    // "projects/<id>/databases/(default)/documents/": the prefix of full document names.
    std::string document_name_prefix() const;
    std::string claim_key_url() const;  // CLAIM_KEY_URL
};

// Reads settings from their JSON object; nullopt, with `error` set, for a malformed file.
// Plain http:// is accepted only for this machine's own addresses: the requests carry tokens.
std::optional<OnlineSettings> parse_online_settings(const Json& object, std::string& error);

// The player's settings file, else the shipped one; empty (online off) when neither is usable.
OnlineSettings load_online_settings(DataDir& data, Resources& resources, Logger& log);

}  // namespace velk
