#include "engine/net/http_client.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"

namespace velk {

void HttpClient::attach(SceneTree& tree) {
    tree.process_frame.connect(lifetime_, [this] { poll(); });
}

std::string url_encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

struct GlobalCurl {
    GlobalCurl() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~GlobalCurl() { curl_global_cleanup(); }
};

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The address without its query (keys, tokens) for a log line.
std::string loggable_url(const std::string& url) {
    return url.substr(0, url.find('?'));
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient(Logger& log, CurlHttpOptions options) : log_(log), options_(std::move(options)) {
        // libcurl's global set-up is process-wide by its own design: once, at first use.
        static GlobalCurl global;
        multi_ = curl_multi_init();
    }
    ~CurlHttpClient() override {
        for (auto& [id, t] : transfers_) drop(*t);
        transfers_.clear();
        curl_multi_cleanup(multi_);
        if (worker_.joinable()) {
            {
                std::lock_guard lock(digest_mutex_);
                stop_worker_ = true;
            }
            digest_wake_.notify_one();
            worker_.join();
        }
    }

    HttpRequestId start(HttpRequest request, HttpCallback done, std::string* error) override {
        auto fail = [&](std::string why) -> HttpRequestId {
            if (error) *error = std::move(why);
            return 0;
        };
        if (!starts_with(request.url, "https://") && !starts_with(request.url, "http://"))
            return fail("adresse refusée (http ou https seulement)");
        std::string ca_blob;
        if (!request.extra_ca_file.empty()) {
            auto blob = ca_bundle_with(request.extra_ca_file);
            if (!blob) return fail("certificat introuvable: " + request.extra_ca_file);
            ca_blob = std::move(*blob);
        }
        CURL* easy = curl_easy_init();
        if (!easy) return fail("curl_easy_init a échoué");

        auto t = std::make_unique<Transfer>();
        t->id = ++next_id_;
        t->easy = easy;
        t->done = std::move(done);
        t->request_body = std::move(request.body);
        t->ca_blob = std::move(ca_blob);
        t->max_body = request.max_body_bytes;
        t->digest = std::move(request.digest);
        t->method = request.method;
        t->url = loggable_url(request.url);
        for (auto& h : request.headers)
            t->header_list = curl_slist_append(t->header_list, h.c_str());
        // curl adds "Expect: 100-continue" to larger bodies; the servers here never need it.
        t->header_list = curl_slist_append(t->header_list, "Expect:");

        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
        // A declared length past the bound is refused before any of the body is read.
        if (t->max_body)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->max_body));
        if (request.timeout_s > 0.0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(request.timeout_s * 1000.0 + 0.5));
        if (!t->ca_blob.empty()) {
            curl_blob blob{t->ca_blob.data(), t->ca_blob.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        } else if (!options_.system_ca_file.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, options_.system_ca_file.c_str());
        }
        switch (request.method) {
            case HttpMethod::Get:
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
                break;
            case HttpMethod::Post:
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                break;
            case HttpMethod::Patch:
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PATCH");
                break;
            case HttpMethod::Delete:
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
                break;
        }
        if (request.method == HttpMethod::Post || request.method == HttpMethod::Patch ||
            !t->request_body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request_body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t->request_body.size()));
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->header_list);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlHttpClient::on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlHttpClient::on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error_buffer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());

        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            drop(*t);
            return fail("curl_multi_add_handle a échoué");
        }
        HttpRequestId id = t->id;
        transfers_.emplace(id, std::move(t));
        return id;
    }

    void cancel(HttpRequestId id) override {
        // A digest under way finishes on the worker; its answer is then dropped unheard.
        digesting_.erase(id);
        auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        drop(*it->second);
        transfers_.erase(it);
    }

    bool busy(HttpRequestId id) const override {
        return transfers_.count(id) != 0 || digesting_.count(id) != 0;
    }
    size_t in_flight() const override { return transfers_.size() + digesting_.size(); }

    void poll() override {
        if (!digesting_.empty()) deliver_digested();
        if (transfers_.empty()) return;
        int running = 0;
        curl_multi_perform(multi_, &running);
        // Finished transfers are taken out first: a callback may start or cancel requests.
        std::vector<std::unique_ptr<Transfer>> finished;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            if (!raw) continue;
            auto it = transfers_.find(raw->id);
            if (it == transfers_.end()) continue;
            raw->result = msg->data.result;
            finished.push_back(std::move(it->second));
            transfers_.erase(it);
        }
        for (auto& t : finished) {
            HttpResponse response;
            long code = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            response.answered = t->result == CURLE_OK && code > 0;
            response.code = response.answered ? static_cast<int>(code) : 0;
            response.result = static_cast<int>(t->result);
            response.too_long = t->too_long || t->result == CURLE_FILESIZE_EXCEEDED;
            if (response.answered) {
                response.body = std::move(t->body);
                response.headers = std::move(t->headers);
            } else if (response.too_long) {
                response.error = "réponse trop longue (plus de " + std::to_string(t->max_body) +
                                 " octets): refusée";
                log_.warn("Http", response.error + ": " + method_name(t->method) + " " + t->url);
            } else {
                response.error =
                    t->error_buffer[0] ? t->error_buffer : curl_easy_strerror(t->result);
            }
            HttpCallback done = std::move(t->done);
            HttpDigest digest = std::move(t->digest);
            const HttpRequestId id = t->id;
            drop(*t);
            if (digest && response.answered) {
                if (response.body.size() >= DIGEST_INLINE_BYTES) {
                    hand_to_worker(id, std::move(response), std::move(digest), std::move(done));
                    continue;
                }
                digest(response);
                response.digested = true;
            }
            if (done) done(response);
        }
    }

private:
    struct Digest {
        HttpRequestId id = 0;
        HttpResponse response;
        HttpDigest digest;
    };

    static const char* method_name(HttpMethod m) {
        switch (m) {
            case HttpMethod::Get:
                return "GET";
            case HttpMethod::Post:
                return "POST";
            case HttpMethod::Patch:
                return "PATCH";
            case HttpMethod::Delete:
                return "DELETE";
        }
        return "?";
    }

    void hand_to_worker(HttpRequestId id, HttpResponse response, HttpDigest digest,
                        HttpCallback done) {
        digesting_.emplace(id, std::move(done));
        {
            std::lock_guard lock(digest_mutex_);
            digest_queue_.push_back({id, std::move(response), std::move(digest)});
        }
        if (!worker_.joinable()) worker_ = std::thread([this] { digest_loop(); });
        digest_wake_.notify_one();
    }

    void digest_loop() {
        std::unique_lock lock(digest_mutex_);
        for (;;) {
            digest_wake_.wait(lock, [this] { return stop_worker_ || !digest_queue_.empty(); });
            if (stop_worker_) return;
            Digest job = std::move(digest_queue_.front());
            digest_queue_.pop_front();
            lock.unlock();
            job.digest(job.response);
            job.response.digested = true;
            job.digest = nullptr;  // what it captured is freed here, not on the frame
            lock.lock();
            digested_.push_back(std::move(job));
        }
    }

    // Runs the completions of the digests that finished, on the polling thread.
    void deliver_digested() {
        std::vector<Digest> ready;
        {
            std::lock_guard lock(digest_mutex_);
            ready.swap(digested_);
        }
        for (Digest& job : ready) {
            auto it = digesting_.find(job.id);
            if (it == digesting_.end()) continue;  // cancelled meanwhile
            HttpCallback done = std::move(it->second);
            digesting_.erase(it);
            if (done) done(job.response);
        }
    }

    struct Transfer {
        HttpRequestId id = 0;
        CURL* easy = nullptr;
        curl_slist* header_list = nullptr;
        std::string request_body;
        std::string ca_blob;
        size_t max_body = 0;
        bool too_long = false;
        HttpDigest digest;
        HttpMethod method = HttpMethod::Get;
        std::string url;  // without its query, for the log
        std::string body;
        std::vector<std::string> headers;
        HttpCallback done;
        CURLcode result = CURLE_OK;
        char error_buffer[CURL_ERROR_SIZE] = {};
    };

    static size_t on_body(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        // Returning less than given makes curl end the transfer with a write error.
        if (t->max_body && t->body.size() + size * n > t->max_body) {
            t->too_long = true;
            t->body.clear();
            t->body.shrink_to_fit();
            return 0;
        }
        t->body.append(data, size * n);
        return size * n;
    }
    static size_t on_header(char* data, size_t size, size_t n, void* user) {
        std::string_view line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (!line.empty() && !starts_with(line, "HTTP/"))
            static_cast<Transfer*>(user)->headers.emplace_back(line);
        return size * n;
    }

    void drop(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi_, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.header_list) {
            curl_slist_free_all(t.header_list);
            t.header_list = nullptr;
        }
    }

    // The system's bundle followed by the extra one, so that both are trusted; read once.
    std::optional<std::string> ca_bundle_with(const std::string& extra_path) {
        if (auto it = ca_cache_.find(extra_path); it != ca_cache_.end()) return it->second;
        auto extra = read_file(extra_path);
        if (!extra) {
            log_.warn("Http", "certificat introuvable: " + extra_path);
            return std::nullopt;
        }
        std::string bundle;
        if (!options_.system_ca_file.empty()) {
            if (auto sys = read_file(options_.system_ca_file)) bundle = std::move(*sys);
        } else if (CURL* probe = curl_easy_init()) {
            char* system_path = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &system_path) == CURLE_OK &&
                system_path) {
                if (auto sys = read_file(system_path)) bundle = std::move(*sys);
            }
            curl_easy_cleanup(probe);
        }
        if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
        bundle += *extra;
        ca_cache_[extra_path] = bundle;
        return bundle;
    }

    Logger& log_;
    const CurlHttpOptions options_;
    CURLM* multi_ = nullptr;
    HttpRequestId next_id_ = 0;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
    std::map<std::string, std::string> ca_cache_;
    // Answers being digested, by request: their completions, run by the poll (main thread only).
    std::map<HttpRequestId, HttpCallback> digesting_;
    std::mutex digest_mutex_;
    std::condition_variable digest_wake_;
    std::deque<Digest> digest_queue_;
    std::vector<Digest> digested_;
    bool stop_worker_ = false;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_http_client(Logger& log, CurlHttpOptions options) {
    return std::make_unique<CurlHttpClient>(log, std::move(options));
}

HttpClient& shared_http_client(Services& services) {
    if (auto* existing = services.find<HttpClient>()) return *existing;
    auto& client = services.add<HttpClient>(make_curl_http_client(services.log()));
    if (services.tree()) client.attach(*services.tree());
    return client;
}

}  // namespace velk
