#pragma once
// The local backend's state and rules, without HTTP: anonymous accounts with their tokens, the
// document store (typed fields, reads, creates, masked updates, deletes, paged lists, structured
// queries, counts, increments) and the store-key claims. Not thread-safe: the server locks it.
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"

namespace velk::backend {

struct Reply {
    int status = 200;
    Json body = Json::object();
};

// An answer in the store's error shape: {"error": {"code", "message", "status"}}.
Reply error_reply(int status, const std::string& message);

struct StoreOptions {
    std::string project_id = "velk-local";
    // Where the accounts and documents are kept between runs ("": in memory only). Written
    // owner-only, since it holds every account's tokens.
    std::string data_file;
};

class BackendStore {
public:
    explicit BackendStore(StoreOptions options);

    // Why the data file could not be read ("" when it was, or when there is none yet). A store
    // that failed to load writes nothing, so the file stays as it was.
    const std::string& load_error() const { return load_error_; }

    // Accounts. Answers carry the identity service's names (sign-up) or the token service's.
    Reply sign_up();
    Reply refresh(const std::string& refresh_token);
    // The account that an id token belongs to.
    std::optional<std::string> account_of(const std::string& id_token) const;

    // Documents. `segments` are the decoded path segments below the document base; `uid` is the
    // signed-in caller. Malformed paths answer 400.
    Reply read(const std::vector<std::string>& segments) const;
    Reply list(const std::vector<std::string>& segments, int page_size,
               const std::string& page_token) const;
    Reply create(const std::string& uid, const std::vector<std::string>& collection,
                 const std::string& document_id, const Json& body);
    Reply update(const std::string& uid, const std::vector<std::string>& segments,
                 const std::vector<std::string>& mask, const Json& body);
    Reply remove(const std::string& uid, const std::vector<std::string>& segments);
    Reply run_query(const std::vector<std::string>& parent, const Json& body) const;
    Reply run_aggregation(const std::vector<std::string>& parent, const Json& body) const;
    Reply commit(const std::string& uid, const Json& body);

    // One store key per account, handed out once and then repeated.
    std::string claim_store_key(const std::string& uid);

    std::optional<Json> document(const std::string& path) const;
    // Puts a document in place as a test fixture would, bypassing the rules.
    void put_document(const std::string& path, const Json& fields);
    // The UTC day of the league rules, from the system clock unless a test sets one (unix s).
    void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }
    std::string today_utc() const;

private:
    bool may_write(const std::string& uid, const std::vector<std::string>& segments) const;
    bool may_remove_own_score(const std::string& uid, const std::vector<std::string>& segments,
                              const Json& doc) const;
    std::optional<std::string> refused_lower_score(const std::string& path,
                                                   const Json& new_fields) const;
    std::vector<const Json*> collection_documents(const std::string& collection_path) const;
    Json& store_document(const std::string& path, Json fields);
    std::string random_token(size_t length);
    // The full resource name of a document path ("players/abc").
    std::string document_name(const std::string& path) const;
    void load();
    void persist() const;

    StoreOptions options_;
    std::mt19937_64 rng_;
    std::map<std::string, std::string> refresh_tokens_;  // refresh token -> account
    std::map<std::string, std::string> id_tokens_;       // id token -> account
    std::map<std::string, Json> documents_;              // path -> document
    std::map<std::string, std::string> store_keys_;      // account -> claimed key
    // The score fields (and day) of removed score documents: one made again at the same path
    // may not come back lower, or a delete would undo the never-lower rule.
    std::map<std::string, Json> removed_scores_;
    std::function<double()> clock_;
    std::string load_error_;
};

// The largest document the real store keeps, in its own count of a document's size (the
// path, each field's name and value; see the README).
inline constexpr size_t MAX_DOCUMENT_BYTES = 1024 * 1024;

// Deeper nesting than any document of the game: bodies and data files beyond it are refused
// before they are parsed, since copying or writing such a value would run out of stack. The
// game's own reader refuses the same depth.
inline constexpr size_t MAX_JSON_DEPTH = JSON_MAX_DEPTH;
// Whether `text` nests lists and objects at most `max_depth` deep (strings are skipped).
bool json_nesting_within(std::string_view text, size_t max_depth);

// Path helpers shared with the server.
std::string join_path(const std::vector<std::string>& segments);
// Decodes %XX escapes; nullopt for a malformed escape.
std::optional<std::string> percent_decode(const std::string& text);

}  // namespace velk::backend
