#include "engine/net/http_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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

const char* method_name(HttpMethod m) {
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

// The certificates one kind of request trusts: the system's store, with or without an extra
// file. Its store is loaded once, at the first handshake that needs it, and every connection
// of that kind shares it.
class CurlHttpClient;
struct Trust {
    CurlHttpClient* client = nullptr;
    std::string extra_file;  // "": the system's store alone
    X509_STORE* store = nullptr;
    bool failed = false;
    // For a libcurl without a TLS context hook: the same certificates as one PEM text.
    std::string pem;
    bool pem_read = false;
};

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient(Logger& log, CurlHttpOptions options) : log_(log), options_(std::move(options)) {
        // libcurl's global set-up is process-wide by its own design: once, at first use.
        static GlobalCurl global;
        multi_ = curl_multi_init();
        // New connections resume the sessions of earlier ones (a shorter handshake). Only the
        // transfer thread uses it, so it needs no lock.
        share_ = curl_share_init();
        if (share_) {
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        }
    }
    ~CurlHttpClient() override {
        if (transfer_thread_.joinable()) {
            {
                std::lock_guard lock(queue_mutex_);
                stop_transfers_ = true;
            }
            curl_multi_wakeup(multi_);
            transfer_thread_.join();
        }
        // The thread is gone: what it owned is freed here.
        for (auto& [id, t] : live_) drop(*t);
        live_.clear();
        if (share_) curl_share_cleanup(share_);
        curl_multi_cleanup(multi_);
        for (auto& [key, trust] : trusts_)
            if (trust.store) X509_STORE_free(trust.store);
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
        if (!request.extra_ca_file.empty() && !ca_file_readable(request.extra_ca_file))
            return fail("certificat introuvable: " + request.extra_ca_file);
        if (!multi_) return fail("curl_multi_init a échoué");

        const HttpRequestId id = ++next_id_;
        pending_.emplace(id, Pending{std::move(done), std::move(request.digest)});
        request.digest = nullptr;
        {
            std::lock_guard lock(queue_mutex_);
            new_jobs_.push_back({id, std::move(request)});
        }
        if (!transfer_thread_.joinable())
            transfer_thread_ = std::thread([this] { transfer_loop(); });
        curl_multi_wakeup(multi_);
        return id;
    }

    void cancel(HttpRequestId id) override {
        // A digest under way finishes on the worker; its answer is then dropped unheard.
        digesting_.erase(id);
        if (pending_.erase(id) == 0) return;
        {
            std::lock_guard lock(queue_mutex_);
            cancelled_.push_back(id);
        }
        curl_multi_wakeup(multi_);
    }

    bool busy(HttpRequestId id) const override {
        return pending_.count(id) != 0 || digesting_.count(id) != 0;
    }
    size_t in_flight() const override { return pending_.size() + digesting_.size(); }

    // Only hands over what the transfer thread finished: no transfer work runs here.
    void poll() override {
        if (!digesting_.empty()) deliver_digested();
        std::vector<Finished> finished;
        {
            std::lock_guard lock(queue_mutex_);
            if (finished_.empty() && notes_.empty()) return;
            finished.swap(finished_);
            notes_to_log_.swap(notes_);
        }
        for (auto& [level, line] : notes_to_log_) {
            if (level == LogLevel::Info)
                log_.info("Http", line);
            else
                log_.warn("Http", line);
        }
        notes_to_log_.clear();
        // Every answer is taken out first: a callback may start or cancel requests.
        for (Finished& f : finished) {
            auto it = pending_.find(f.id);
            if (it == pending_.end()) continue;  // cancelled meanwhile
            Pending p = std::move(it->second);
            pending_.erase(it);
            HttpResponse& response = f.response;
            if (p.digest && response.answered) {
                if (response.body.size() >= DIGEST_INLINE_BYTES) {
                    hand_to_worker(f.id, std::move(response), std::move(p.digest),
                                   std::move(p.done));
                    continue;
                }
                p.digest(response);
                response.digested = true;
            }
            if (p.done) p.done(response);
        }
    }

private:
    // A request as the main thread knows it: what runs when its answer is in.
    struct Pending {
        HttpCallback done;
        HttpDigest digest;
    };
    // A request on its way to the transfer thread.
    struct Job {
        HttpRequestId id = 0;
        HttpRequest request;
    };
    struct Finished {
        HttpRequestId id = 0;
        HttpResponse response;
    };
    struct Digest {
        HttpRequestId id = 0;
        HttpResponse response;
        HttpDigest digest;
    };
    // A transfer, owned by the transfer thread.
    struct Transfer {
        HttpRequestId id = 0;
        CURL* easy = nullptr;
        curl_slist* header_list = nullptr;
        std::string request_body;
        size_t max_body = 0;
        bool too_long = false;
        HttpMethod method = HttpMethod::Get;
        std::string url;  // without its query, for the log
        std::string body;
        std::vector<std::string> headers;
        char error_buffer[CURL_ERROR_SIZE] = {};
    };

    // Main thread: whether an extra bundle can be read, looked at once per file.
    bool ca_file_readable(const std::string& path) {
        if (readable_ca_files_.count(path)) return true;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec) || !std::ifstream(path)) {
            log_.warn("Http", "certificat introuvable: " + path);
            return false;
        }
        readable_ca_files_.insert(path);
        return true;
    }

    // ---- The transfer thread: every transfer's work, the TLS handshakes among it.

    void transfer_loop() {
        std::deque<Job> jobs;
        std::vector<HttpRequestId> cancelled;
        for (;;) {
            {
                std::lock_guard lock(queue_mutex_);
                if (stop_transfers_) return;
                jobs.swap(new_jobs_);
                cancelled.swap(cancelled_);
            }
            for (Job& job : jobs) begin(std::move(job));
            jobs.clear();
            // After the jobs: a request may be cancelled in the batch that started it.
            for (HttpRequestId id : cancelled) {
                auto it = live_.find(id);
                if (it == live_.end()) continue;
                drop(*it->second);
                live_.erase(it);
            }
            cancelled.clear();
            if (!live_.empty()) {
                int running = 0;
                curl_multi_perform(multi_, &running);
                collect_finished();
            }
            hand_over();
            // Sleeps until a socket is ready, a libcurl timer is due, or the main thread wakes it.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void begin(Job job) {
        HttpRequest& request = job.request;
        CURL* easy = curl_easy_init();
        if (!easy) {
            HttpResponse failed;
            failed.error = "curl_easy_init a échoué";
            done_.push_back({job.id, std::move(failed)});
            return;
        }
        auto t = std::make_unique<Transfer>();
        t->id = job.id;
        t->easy = easy;
        t->request_body = std::move(request.body);
        t->max_body = request.max_body_bytes;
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
        if (share_) curl_easy_setopt(easy, CURLOPT_SHARE, share_);
        if (starts_with(request.url, "https://")) trust_for(easy, request.extra_ca_file);
        // A declared length past the bound is refused before any of the body is read.
        if (t->max_body)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->max_body));
        if (request.timeout_s > 0.0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(request.timeout_s * 1000.0 + 0.5));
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
            HttpResponse failed;
            failed.error = "curl_multi_add_handle a échoué";
            done_.push_back({job.id, std::move(failed)});
            return;
        }
        live_.emplace(job.id, std::move(t));
    }

    // Which certificates the transfer trusts. The store is handed to each new connection
    // through the TLS context hook, so that no connection reads a bundle of its own. libcurl
    // reuses a connection, or resumes a session, only for a request of the same CA file, so
    // naming the extra file (none for the system's store alone) keeps the kinds apart.
    void trust_for(CURL* easy, const std::string& extra_file) {
        Trust& trust = trusts_[extra_file];
        trust.client = this;
        trust.extra_file = extra_file;
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAINFO, extra_file.empty() ? nullptr : extra_file.c_str());
        if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &CurlHttpClient::on_tls_context) ==
            CURLE_OK) {
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &trust);
            return;
        }
        // A TLS library without the hook loads the same certificates its own way.
        if (extra_file.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, system_ca_file().c_str());
            if (!system_ca_path().empty())
                curl_easy_setopt(easy, CURLOPT_CAPATH, system_ca_path().c_str());
            return;
        }
        if (!trust.pem_read) {
            trust.pem_read = true;
            std::string bundle = read_file(system_ca_file()).value_or("");
            if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
            trust.pem = bundle + read_file(extra_file).value_or("");
        }
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_blob blob{trust.pem.data(), trust.pem.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }

    // libcurl's default bundle and folder, or the bundle given in their place.
    const std::string& system_ca_file() {
        probe_system_defaults();
        return system_ca_file_;
    }
    const std::string& system_ca_path() {
        probe_system_defaults();
        return system_ca_path_;
    }
    void probe_system_defaults() {
        if (system_probed_) return;
        system_probed_ = true;
        if (!options_.system_ca_file.empty()) {
            system_ca_file_ = options_.system_ca_file;
            return;
        }
        if (CURL* probe = curl_easy_init()) {
            char* path = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path)
                system_ca_file_ = path;
            path = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &path) == CURLE_OK && path)
                system_ca_path_ = path;
            curl_easy_cleanup(probe);
        }
    }

    // Each new connection's TLS context, on the transfer thread: the kind's store, loaded at
    // its first connection.
    static CURLcode on_tls_context(CURL*, void* ssl_ctx, void* data) {
        auto* trust = static_cast<Trust*>(data);
        if (!trust->store && !trust->failed) trust->client->load(*trust);
        if (trust->failed) return CURLE_SSL_CACERT_BADFILE;
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), trust->store);
        return CURLE_OK;
    }

    void load(Trust& trust) {
        X509_STORE* store = X509_STORE_new();
        if (!store) {
            trust.failed = true;
            return;
        }
        // As libcurl sets its own store: a trusted certificate ends the chain where it stands.
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        const std::string& file = system_ca_file();
        const std::string& folder = system_ca_path();
        bool system_ok = !file.empty() && X509_STORE_load_file(store, file.c_str()) > 0;
        // The folder is only looked in for an issuer a chain names: nothing is read now.
        if (!folder.empty() && X509_STORE_load_path(store, folder.c_str()) > 0) system_ok = true;
        if (!system_ok) note(LogLevel::Warning, "magasin de certificats du système illisible: " + file);
        if (!trust.extra_file.empty() &&
            X509_STORE_load_file(store, trust.extra_file.c_str()) <= 0) {
            note(LogLevel::Warning, "certificat illisible: " + trust.extra_file);
            X509_STORE_free(store);
            trust.failed = true;
            return;
        }
        ERR_clear_error();
        trust.store = store;
        size_t count = 0;
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i)
            if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509) ++count;
        note(LogLevel::Info, std::to_string(count) + " certificats de confiance chargés (" +
                                 (trust.extra_file.empty() ? "système" : "système + " + trust.extra_file) +
                                 ")");
    }

    // A line for the log, written by the main thread at its next poll.
    void note(LogLevel level, std::string line) { notes_out_.emplace_back(level, std::move(line)); }

    // Takes every finished transfer out of the multi handle and makes its answer.
    void collect_finished() {
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            if (!raw) continue;
            auto it = live_.find(raw->id);
            if (it == live_.end()) continue;
            Transfer& t = *it->second;
            const CURLcode result = msg->data.result;
            HttpResponse response;
            long code = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
            response.answered = result == CURLE_OK && code > 0;
            response.code = response.answered ? static_cast<int>(code) : 0;
            response.result = static_cast<int>(result);
            response.too_long = t.too_long || result == CURLE_FILESIZE_EXCEEDED;
            if (response.answered) {
                response.body = std::move(t.body);
                response.headers = std::move(t.headers);
            } else if (response.too_long) {
                response.error = "réponse trop longue (plus de " + std::to_string(t.max_body) +
                                 " octets): refusée";
                note(LogLevel::Warning, response.error + ": " + method_name(t.method) + " " + t.url);
            } else {
                response.error = t.error_buffer[0] ? t.error_buffer : curl_easy_strerror(result);
            }
            done_.push_back({t.id, std::move(response)});
            drop(t);
            live_.erase(it);
        }
    }

    // Gives the main thread what finished since the last time.
    void hand_over() {
        if (done_.empty() && notes_out_.empty()) return;
        std::lock_guard lock(queue_mutex_);
        for (Finished& f : done_) finished_.push_back(std::move(f));
        for (auto& n : notes_out_) notes_.push_back(std::move(n));
        done_.clear();
        notes_out_.clear();
    }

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

    // ---- The digests of large answers, on a worker of their own.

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

    Logger& log_;
    const CurlHttpOptions options_;
    CURLM* multi_ = nullptr;

    // The main thread's: the requests started and not yet answered, and the answers being
    // digested, with what runs when they are in.
    HttpRequestId next_id_ = 0;
    std::map<HttpRequestId, Pending> pending_;
    std::map<HttpRequestId, HttpCallback> digesting_;
    std::set<std::string> readable_ca_files_;
    std::vector<std::pair<LogLevel, std::string>> notes_to_log_;

    // Between the two threads, under the lock.
    std::mutex queue_mutex_;
    std::deque<Job> new_jobs_;
    std::vector<HttpRequestId> cancelled_;
    std::vector<Finished> finished_;
    std::vector<std::pair<LogLevel, std::string>> notes_;
    bool stop_transfers_ = false;

    // The transfer thread's.
    std::thread transfer_thread_;
    CURLSH* share_ = nullptr;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> live_;
    std::map<std::string, Trust> trusts_;  // by extra file; stable addresses for the hook
    std::vector<Finished> done_;
    std::vector<std::pair<LogLevel, std::string>> notes_out_;
    std::string system_ca_file_, system_ca_path_;
    bool system_probed_ = false;

    // The digest worker's queue, under its lock.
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
