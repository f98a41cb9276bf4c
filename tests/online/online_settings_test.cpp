// The deployment settings of the online features.
#include "online/online_settings.h"

#include <gtest/gtest.h>

#include "engine/data_dir.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace velk::test {
namespace {

// Exercises how deployment settings are parsed from JSON, turned into service addresses, and
// loaded from the player's data folder or the shipped resources. The tests start from this valid
// object and change single keys, so a refusal can be traced to the changed value. The loading
// tests use in-memory folders and a captured log, except the last, which reads the real source
// tree. Parsing reports failure through an empty result and an error text, whereas loading always
// returns settings, and a failed load shows as settings that are not enabled.
Json complete() {
    return {{"api_key", "k/+"},
            {"project_id", "proj"},
            {"auth_host", "https://id.example.org/"},
            {"token_host", "https://token.example.org"},
            {"firestore_host", "https://db.example.org:8443"},
            {"functions_base_url", "https://fn.example.org/base"}};
}

TEST(OnlineSettings, CompleteSettingsGiveTheServiceAddresses) {
    std::string error;
    auto s = parse_online_settings(complete(), error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->enabled());
    // The key "k/+" holds two characters with a meaning of their own in a URL, so it must come out
    // percent-encoded as k%2F%2B. The host's trailing slash must not become a double slash before
    // v1.
    EXPECT_EQ(s->auth_url(), "https://id.example.org/v1/accounts:signUp?key=k%2F%2B");
    EXPECT_EQ(s->token_url(), "https://token.example.org/v1/token?key=k%2F%2B");
    EXPECT_EQ(s->firestore_url(),
              "https://db.example.org:8443/v1/projects/proj/databases/(default)/documents");
    EXPECT_EQ(s->claim_key_url(), "https://fn.example.org/base/claimSteamKey");
    // Unlike the URL above, this prefix has no host or version and ends in a slash, so a document
    // path can be appended directly.
    EXPECT_EQ(s->document_name_prefix(), "projects/proj/databases/(default)/documents/");
    // The base object sets no request_timeout_s, so this is the default.
    EXPECT_EQ(s->request_timeout_s, 15.0);
}

TEST(OnlineSettings, IncompleteOrUnsafeSettingsAreRefused) {
    struct Case {
        const char* key;
        Json value;
    };
    for (const Case& c :
         {Case{"api_key", ""}, Case{"project_id", nullptr}, Case{"project_id", "a/b"},
          Case{"auth_host", "ftp://x"}, Case{"token_host", "http://example.org"},
          Case{"functions_base_url", "http://10.0.0.1/fn/"},
          Case{"auth_host", "https://user@host"},
          // A path prefix is plain segments: no escapes, dot segments, query or fragment.
          Case{"firestore_host", "https://db.example.org/a/../b"},
          Case{"firestore_host", "https://db.example.org/./b"},
          Case{"firestore_host", "https://db.example.org/a//b"},
          Case{"firestore_host", "https://db.example.org/a?x=1"},
          Case{"firestore_host", "https://db.example.org/a#top"},
          Case{"firestore_host", "https://db.example.org/a b"},
          Case{"firestore_host", "https://db.example.org/%2e%2e"},
          Case{"firestore_host", "https://db.example.org/a\\b"},
          Case{"token_host", "http://10.0.0.1/identitytoolkit.googleapis.com"},
          Case{"token_host", "http://127.0.0.1:99999/x"},
          Case{"token_host", "https://host:port"},
          Case{"token_host", "https://host:/x"},
          Case{"functions_base_url", "https://fn.example.org/base?x"}}) {
        // A fresh copy per case keeps one bad value from causing the next refusal.
        Json j = complete();
        j[c.key] = c.value;
        std::string error;
        EXPECT_FALSE(parse_online_settings(j, error)) << c.key << "=" << c.value;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The root must be an object; an array is refused through the same error path.
    EXPECT_FALSE(parse_online_settings(Json::array(), error));
}

TEST(OnlineSettings, ABackendAddressMayCarryAPathPrefix) {
    // The prefix must survive in front of the service path, with or without a trailing slash:
    // ".../securetoken.googleapis.com/" continues as "/v1/token". The bracketed IPv6 loopback
    // address keeps its brackets and port.
    Json j = complete();
    j["auth_host"] = "http://127.0.0.1:9099/identitytoolkit.googleapis.com";
    j["token_host"] = "http://127.0.0.1:9099/securetoken.googleapis.com/";
    j["firestore_host"] = "https://proxy.example.org/velk/db";
    j["functions_base_url"] = "http://[::1]:5001/velk-local/us-central1";
    std::string error;
    auto s = parse_online_settings(j, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->auth_url(),
              "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k%2F%2B");
    EXPECT_EQ(s->token_url(),
              "http://127.0.0.1:9099/securetoken.googleapis.com/v1/token?key=k%2F%2B");
    EXPECT_EQ(s->firestore_url(),
              "https://proxy.example.org/velk/db/v1/projects/proj/databases/(default)/documents");
    EXPECT_EQ(s->claim_key_url(), "http://[::1]:5001/velk-local/us-central1/claimSteamKey");
}

TEST(OnlineSettings, PlainHttpIsAcceptedForThisMachineOnly) {
    // The three spellings of the local machine, with and without a port, since the http exception
    // depends on the host alone.
    for (const char* host : {"http://127.0.0.1:8787", "http://localhost", "http://[::1]:9"}) {
        Json j = complete();
        j["auth_host"] = host;
        std::string error;
        EXPECT_TRUE(parse_online_settings(j, error)) << host << ": " << error;
    }
}

TEST(OnlineSettings, ThePlayersFileWinsOverTheShippedOneAndBadFilesLeaveTheGameOffline) {
    // The sink is shared with the logger so that the messages can be read back at the end.
    auto capture = std::make_shared<CaptureSink>();
    Logger log(capture);
    MemoryDataDir data;
    MemoryResources res;
    // With neither file present the result is disabled settings, not an error.
    EXPECT_FALSE(load_online_settings(data, res, log).enabled());

    Json shipped = complete();
    res.files[OnlineSettings::RESOURCE_PATH] = to_json_text(shipped);
    EXPECT_EQ(load_online_settings(data, res, log).project_id, "proj");

    // Both files are valid here and differ only in project_id, which shows whose file was used.
    Json mine = complete();
    mine["project_id"] = "mine";
    data.write(OnlineSettings::FILE_NAME, to_json_text(mine));
    EXPECT_EQ(load_online_settings(data, res, log).project_id, "mine");

    // The shipped file is still present and valid, yet a broken player's file does not fall back
    // to it: the game goes offline rather than connecting to a backend the player did not choose.
    data.write(OnlineSettings::FILE_NAME, "{not json");
    EXPECT_FALSE(load_online_settings(data, res, log).enabled());
    // Nesting past the reader's limit is a bad file too.
    data.write(OnlineSettings::FILE_NAME,
               R"({"api_key": "k", "x": )" + std::string(59000, '[') + std::string(59000, ']') +
                   "}");
    // The brackets balance, so depth alone makes this text unacceptable, and the reader must
    // refuse it with a logged reason.
    EXPECT_FALSE(load_online_settings(data, res, log).enabled());
    EXPECT_TRUE(capture->contains("nested deeper than"));
    EXPECT_TRUE(capture->contains("jeu hors ligne"));
}

TEST(OnlineSettings, ShippedFileIsValid) {
    DirResources res(VELK_SOURCE_DIR);
    // The data folder stays empty so that no player's file can take precedence over the shipped
    // one being checked.
    MemoryDataDir data;
    Logger log(std::make_shared<CaptureSink>());
    OnlineSettings s = load_online_settings(data, res, log);
    EXPECT_TRUE(s.enabled());
}

}  // namespace
}  // namespace velk::test
