/*
 * Finds the online settings, checks them and builds the service URLs from them.
 * `load_online_settings` picks the text, `parse_online_settings` turns it into a checked object,
 * and the URL methods then join strings without checking again. They rely on the parser's normal
 * form: three hosts without a trailing slash and a functions address with one. A failure ends in
 * default settings, whose `enabled()` is false.
 */
#include "online/online_settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/data_dir.h"
#include "engine/log.h"
#include "engine/net/http_client.h"
#include "engine/resources.h"

namespace velk {

namespace {

// The letters of a plain path segment: an escape could spell "..", a slash or a NUL.
bool plain_char(char c) {
    // isalnum is undefined for negative values, which a plain char gives for bytes above 0x7F;
    // hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

// A path prefix ("" or "/a/b", a trailing "/" allowed) of plain segments, none "." or "..".
bool valid_path(std::string_view path) {
    if (path.empty()) return true;
    if (path.front() != '/') return false;
    path.remove_prefix(1);
    // One trailing slash is forgiven: "/a/" leaves "a". "/a//" leaves "a/", whose last segment is
    // empty and is refused below.
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return true;
    for (;;) {
        const size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        if (seg.empty() || seg == "." || seg == ".." ||
            !std::all_of(seg.begin(), seg.end(), plain_char))
            return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

// "https://host[:port][/prefix]" or "http://127.0.0.1:8787[/prefix]": a scheme, a host, an
// optional port and an optional path under which the service's requests are built.
bool valid_host(const std::string& url, std::string& error) {
    std::string rest;
    bool tls = false;
    if (url.rfind("https://", 0) == 0) {
        rest = url.substr(8);
        tls = true;
    } else if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else {
        error = "adresse sans https:// : " + url;
        return false;
    }
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : rest.substr(slash);
    std::string host = authority, port;
    // An IPv6 host holds colons of its own, so it is cut at the bracket: "[::1]:8080" gives
    // "[::1]" and port "8080". Without a closing bracket the host stays empty and is refused.
    if (host.rfind("[", 0) == 0) {
        const size_t close = host.find(']');
        host = authority.substr(0, close == std::string::npos ? 0 : close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (authority.size() > host.size()) {
        // What follows the host must be a port; in "[::1]x" the cleared host makes the address
        // fail below.
        if (authority[host.size()] != ':') host.clear();
        port = authority.substr(host.size() + 1);
    }
    // The length and digit tests come before stoi, which would throw on other text or on a number
    // too large for an int. "host:", "host:0" and "host:65536" are all refused.
    const bool port_ok =
        authority.size() == host.size() ||
        (!port.empty() && port.size() <= 5 &&
         port.find_first_not_of("0123456789") == std::string::npos && std::stoi(port) > 0 &&
         std::stoi(port) <= 65535);
    const bool plain_authority = std::all_of(authority.begin(), authority.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':' ||
               c == '[' || c == ']';
    });
    if (host.empty() || !port_ok || !plain_authority) {
        error = "hôte invalide: " + url;
        return false;
    }
    if (!valid_path(path)) {
        error = "chemin invalide: " + url;
        return false;
    }
    // The host is compared whole, brackets included, so a longer name that merely starts with
    // "localhost" does not pass.
    if (!tls && host != "127.0.0.1" && host != "localhost" && host != "[::1]") {
        error = "http:// n'est permis que vers cette machine: " + url;
        return false;
    }
    return true;
}

// The URL methods add their own leading slash, so one kept here would be doubled.
std::string trim_slash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

bool OnlineSettings::enabled() const {
    return !api_key.empty() && !project_id.empty() && !auth_host.empty() && !token_host.empty() &&
           !firestore_host.empty() && !functions_base_url.empty();
}

std::string OnlineSettings::auth_url() const {
    return auth_host + "/v1/accounts:signUp?key=" + url_encode(api_key);
}
std::string OnlineSettings::token_url() const {
    return token_host + "/v1/token?key=" + url_encode(api_key);
}
std::string OnlineSettings::firestore_url() const {
    return firestore_host + "/v1/projects/" + url_encode(project_id) +
           "/databases/(default)/documents";
}
// The project id stays unencoded, since this is a document name and not a URL; the parser refuses
// ids with a slash or other URL signs.
std::string OnlineSettings::document_name_prefix() const {
    return "projects/" + project_id + "/databases/(default)/documents/";
}
std::string OnlineSettings::claim_key_url() const {
    return functions_base_url + "claimSteamKey";
}

std::optional<OnlineSettings> parse_online_settings(const Json& object, std::string& error) {
    if (!object.is_object()) {
        error = "un objet JSON est attendu";
        return std::nullopt;
    }
    OnlineSettings s;
    s.api_key = json_str(object, "api_key");
    s.project_id = json_str(object, "project_id");
    s.auth_host = trim_slash(json_str(object, "auth_host"));
    s.token_host = trim_slash(json_str(object, "token_host"));
    s.firestore_host = trim_slash(json_str(object, "firestore_host"));
    s.functions_base_url = json_str(object, "functions_base_url");
    s.ca_file = json_str(object, "ca_file");
    s.request_timeout_s = json_num(object, "request_timeout_s", 15.0);
    // Tested after trimming, so a host given as "/" counts as missing. It also guarantees that
    // `back()` below has a character to read.
    if (!s.enabled()) {
        error = "réglages incomplets (api_key, project_id et les quatre adresses)";
        return std::nullopt;
    }
    for (auto* host : {&s.auth_host, &s.token_host, &s.firestore_host, &s.functions_base_url})
        if (!valid_host(*host, error)) return std::nullopt;
    if (s.functions_base_url.back() != '/') s.functions_base_url += '/';
    if (s.project_id.find_first_of("/?#% ") != std::string::npos) {
        error = "project_id invalide";
        return std::nullopt;
    }
    // Written as a negated range so that NaN fails it too. A bad timeout, such as 0 or 300, falls
    // back to 15 seconds instead of refusing the whole file.
    if (!(s.request_timeout_s > 0.0 && s.request_timeout_s <= 120.0)) s.request_timeout_s = 15.0;
    return s;
}

OnlineSettings load_online_settings(DataDir& data, Resources& resources, Logger& log) {
    std::optional<std::string> text = data.read(OnlineSettings::FILE_NAME, ReadLimit::SETTINGS);
    std::string origin = OnlineSettings::FILE_NAME;
    // The shipped resource is read only when the data folder gives no text. A player's file that
    // reads but is malformed is not replaced by it: the game goes offline with a warning.
    if (!text) {
        text = resources.read(OnlineSettings::RESOURCE_PATH);
        origin = OnlineSettings::RESOURCE_PATH;
    }
    if (!text) {
        log.info("Firebase", "aucun réglage en ligne: jeu hors ligne");
        return {};
    }
    auto parsed = parse_json(*text);
    std::string error = parsed ? "" : parsed.error;
    std::optional<OnlineSettings> settings;
    if (parsed) settings = parse_online_settings(*parsed.value, error);
    if (!settings) {
        log.warn("Firebase", origin + " ignoré (" + error + "): jeu hors ligne");
        return {};
    }
    return *settings;
}

}  // namespace velk
