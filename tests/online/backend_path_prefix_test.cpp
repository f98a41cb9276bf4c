// A backend served under a path prefix (an emulator, a proxy): the client builds every request
// under the prefix its settings name.
#include <gtest/gtest.h>

#include <map>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/online_settings.h"
#include "profile/save_manager.h"

namespace velk::test {
namespace {

// Records every request and answers a sign-up with a fresh account, anything else with 404.
class RecordingHttp : public HttpClient {
public:
    // Keeps each request in the order it was started, answered or cancelled since or not; the URL
    // checks at the end read this list.
    std::vector<HttpRequest> sent;

    // The request is copied into `sent` before it is moved into the waiting map. Ids count up from
    // 1, so 0 is never handed out, and no start fails, so the error string stays untouched.
    HttpRequestId start(HttpRequest request, HttpCallback done, std::string*) override {
        sent.push_back(request);
        pending_[++last_] = {std::move(request), std::move(done)};
        return last_;
    }
    // Dropping the entry drops its callback too, so a request cancelled while it waits is never
    // answered; an unknown id changes nothing.
    void cancel(HttpRequestId id) override { pending_.erase(id); }
    bool busy(HttpRequestId id) const override { return pending_.count(id) != 0; }
    size_t in_flight() const override { return pending_.size(); }
    void poll() override {
        // The waiting requests are moved out before any callback runs. A callback may start
        // another request, which then lands in the emptied map and waits for the next poll instead
        // of changing the map being walked.
        auto ready = std::move(pending_);
        pending_.clear();
        for (auto& [id, p] : ready) {
            HttpResponse r;
            r.answered = true;
            r.code = 404;
            r.body = "{}";
            if (p.first.url.find("accounts:signUp") != std::string::npos ||
                p.first.url.find("/v1/token") != std::string::npos) {
                r.code = 200;
                // One body serves both calls: sign-up answers use names like `localId`, token
                // answers names like `user_id`. Both give the account acct12345678, which the
                // profile URL checked below must contain.
                r.body = R"({"localId": "acct12345678", "idToken": "id-token-123456",
                             "refreshToken": "refresh-token-123456", "expiresIn": "3600",
                             "user_id": "acct12345678", "id_token": "id-token-123456",
                             "refresh_token": "refresh-token-123456"})";
            }
            p.second(r);
        }
    }

private:
    std::map<HttpRequestId, std::pair<HttpRequest, HttpCallback>> pending_;
    HttpRequestId last_ = 0;
};

TEST(BackendPathPrefix, EveryRequestIsBuiltUnderTheSettingsPrefix) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    services.emplace<SaveManager>(services);
    // The recorder is registered before the `Firebase` client is made, so that the sign-in it
    // sends at start-up is recorded too.
    auto& http = static_cast<RecordingHttp&>(
        services.add<HttpClient>(std::make_unique<RecordingHttp>()));

    // Each service has its own base, so a mixed-up prefix shows. Only the functions' base ends in
    // a slash: the function's name is appended to it directly, giving
    // ".../us-central1/speedrunStatus".
    const Json file = {{"api_key", "velk-local-key"},
                       {"project_id", "velk-local"},
                       {"auth_host", "http://127.0.0.1:9099/identitytoolkit.googleapis.com"},
                       {"token_host", "http://127.0.0.1:9099/securetoken.googleapis.com"},
                       {"firestore_host", "http://127.0.0.1:8080/emulator"},
                       {"functions_base_url", "http://127.0.0.1:5001/velk-local/us-central1/"}};
    std::string error;
    auto settings = parse_online_settings(file, error);
    ASSERT_TRUE(settings) << error;
    Firebase& fb = services.emplace<Firebase>(services, *settings);
    // One answer can lead to the next request, so polls and frames alternate for several rounds; a
    // single poll would answer only what was already waiting.
    for (int i = 0; i < 5; ++i) {
        http.poll();
        tree.step(0.0);
    }
    ASSERT_TRUE(fb.is_authenticated);
    // Coming back to focus makes the client refresh its token, which brings the request to the
    // token host.
    fb.on_app_focus_in();
    fb.call_function("speedrunStatus", Json::object(), [](bool, const Json&) {});
    for (int i = 0; i < 5; ++i) {
        http.poll();
        tree.step(0.0);
    }

    // `rfind` with position 0 can match only at the start of the URL, so this is a "starts with"
    // test.
    auto sent_to = [&](const std::string& prefix) {
        for (const HttpRequest& r : http.sent)
            if (r.url.rfind(prefix, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(sent_to("http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/accounts:signUp"
                        "?key=velk-local-key"));
    EXPECT_TRUE(sent_to("http://127.0.0.1:9099/securetoken.googleapis.com/v1/token?key="));
    EXPECT_TRUE(sent_to("http://127.0.0.1:8080/emulator/v1/projects/velk-local/databases/"
                        "(default)/documents/players/acct12345678"));
    EXPECT_TRUE(sent_to("http://127.0.0.1:5001/velk-local/us-central1/speedrunStatus"));
    // Nothing leaves the prefixes.
    for (const HttpRequest& r : http.sent)
        EXPECT_TRUE(r.url.rfind("http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/", 0) == 0 ||
                    r.url.rfind("http://127.0.0.1:9099/securetoken.googleapis.com/v1/", 0) == 0 ||
                    r.url.rfind("http://127.0.0.1:8080/emulator/v1/", 0) == 0 ||
                    r.url.rfind("http://127.0.0.1:5001/velk-local/us-central1/", 0) == 0)
            << r.url;
}

}  // namespace
}  // namespace velk::test
