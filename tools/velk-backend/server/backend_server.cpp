#include "velk-backend/server/backend_server.h"

#include <httplib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace velk::backend {

namespace {

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::stringstream ss(text);
    while (std::getline(ss, part, sep)) out.push_back(part);
    return out;
}

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "a=1&b=x%20y" into ordered pairs; '+' stands for a blank as in HTML forms.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_form(const std::string& s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& item : split(s, '&')) {
        if (item.empty()) continue;
        size_t eq = item.find('=');
        std::string k = item.substr(0, eq), v = eq == std::string::npos ? "" : item.substr(eq + 1);
        for (auto* part : {&k, &v})
            for (auto& c : *part)
                if (c == '+') c = ' ';
        auto dk = percent_decode(k), dv = percent_decode(v);
        if (!dk || !dv) return std::nullopt;
        out.emplace_back(*dk, *dv);
    }
    return out;
}

std::string form_value(const std::vector<std::pair<std::string, std::string>>& form,
                       const std::string& key) {
    for (auto& [k, v] : form)
        if (k == key) return v;
    return "";
}

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_content(to_json_text(reply.body), "application/json; charset=utf-8");
}

// Answers `reply` whole, then closes the connection, so that a body the client sends after the
// answer is never read: the library drops a connection whose answer it could not finish, and
// this answer says it was not finished once every byte is out.
void send_and_close(httplib::Response& res, const Reply& reply) {
    auto text = std::make_shared<const std::string>(to_json_text(reply.body));
    res.status = reply.status;
    res.set_header("Connection", "close");
    res.set_content_provider(text->size(), "application/json; charset=utf-8",
                             [text](size_t offset, size_t, httplib::DataSink& sink) {
                                 sink.write(text->data() + offset, text->size() - offset);
                                 return false;
                             });
}

// Closes the connection after the status line, so the client sees no complete answer.
void drop_connection(httplib::Response& res) {
    res.status = 200;
    res.set_chunked_content_provider("application/json",
                                     [](size_t, httplib::DataSink&) { return false; });
}

const std::string DOCUMENTS = "/databases/(default)/documents";

// A file of the site folder; plain segments only, so no request reaches outside it.
void send_site_file(httplib::Response& res, const std::string& site_dir,
                    const std::vector<std::string>& segments) {
    std::string path = site_dir;
    for (const auto& seg : segments) {
        if (seg.empty() || seg == "." || seg == ".." ||
            seg.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            return send(res, error_reply(404, "fichier inconnu"));
        path += "/" + seg;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return send(res, error_reply(404, "fichier inconnu"));
    std::ostringstream body;
    body << in.rdbuf();
    std::string type = "application/octet-stream";
    if (ends_with(path, ".json")) type = "application/json; charset=utf-8";
    if (ends_with(path, ".png")) type = "image/png";
    if (ends_with(path, ".jpg") || ends_with(path, ".jpeg")) type = "image/jpeg";
    if (ends_with(path, ".webp")) type = "image/webp";
    res.status = 200;
    res.set_content(body.str(), type);
}

// One thread per connection being served, up to a bound: a few silent connections cannot
// hold every worker while others wait (the read time-outs end those in the end).
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t max_threads) : max_threads_(max_threads) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (jobs_.size() > idle_ && threads_.size() < max_threads_)
            threads_.emplace_back([this] { work(); });
        else
            wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                wake_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
                --idle_;
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool shutdown_ = false;
};

bool valid_segment(const std::string& s) {
    return s.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

bool ByteBudget::take(size_t n, double wait_s) {
    std::unique_lock lock(mutex_);
    if (n > limit_) return false;
    room_.wait_for(lock, std::chrono::duration<double>(wait_s),
                   [&] { return stopped_ || used_ + n <= limit_; });
    if (stopped_ || used_ + n > limit_) return false;
    used_ += n;
    peak_ = std::max(peak_, used_);
    return true;
}

void ByteBudget::give(size_t n) {
    if (n == 0) return;
    {
        std::lock_guard lock(mutex_);
        used_ -= std::min(n, used_);
        given_since_trim_ += n;
        last_give_ = std::chrono::steady_clock::now();
    }
    room_.notify_all();
}

bool ByteBudget::take_trim(double quiet_s) {
    std::lock_guard lock(mutex_);
    // Small leftovers are not worth a pass over every arena.
    if (used_ != 0 || given_since_trim_ < 1024 * 1024 ||
        std::chrono::steady_clock::now() - last_give_ < std::chrono::duration<double>(quiet_s))
        return false;
    given_since_trim_ = 0;
    return true;
}

void ByteBudget::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    room_.notify_all();
}

size_t ByteBudget::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

size_t ByteBudget::in_use() const {
    std::lock_guard lock(mutex_);
    return used_;
}

BackendServer::BackendServer(ServerOptions options)
    : options_(std::move(options)), budget_(options_.max_bytes_in_flight), store_(options_.store) {
    if (!options_.cert_file.empty() && !options_.key_file.empty())
        http_ = std::make_unique<httplib::SSLServer>(options_.cert_file.c_str(),
                                                     options_.key_file.c_str());
    else
        http_ = std::make_unique<httplib::Server>();
    http_->new_task_queue = [] { return new ConnectionThreads(256); };
    const auto read_timeout = std::chrono::duration<double>(options_.read_timeout_s);
    http_->set_read_timeout(read_timeout);
    http_->set_write_timeout(std::chrono::seconds(10));
    http_->set_keep_alive_timeout(
        std::max<time_t>(1, static_cast<time_t>(std::ceil(options_.read_timeout_s))));
    http_->set_payload_max_length(options_.max_body_bytes);
    // Answers go out at once: with small writes held back, a kept-alive client waited for the
    // delayed acknowledgement on every answer.
    http_->set_tcp_nodelay(true);
    http_->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    add_function("claimSteamKey", [](BackendStore& store, const std::string& uid, const Json&) {
        return FunctionResult(Json{{"key", store.claim_store_key(uid)}});
    });
    install_routes();
}

BackendServer::~BackendServer() {
    stop();
}

int BackendServer::start(const std::string& host, int port) {
    if (!http_->is_valid() || !store_.load_error().empty()) return 0;
    port_ =
        port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
    if (port_ <= 0) {
        port_ = 0;
        return 0;
    }
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    trimmer_ = std::thread([this] { trim_after_bursts(); });
    // A stop before the loop runs would be lost, so the caller gets a server that is serving.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void BackendServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_cv_.notify_all();
    budget_.stop();
    http_->stop();
    if (thread_.joinable()) thread_.join();
    if (trimmer_.joinable()) trimmer_.join();
}

void BackendServer::trim_after_bursts() {
    // Each connection's thread frees into an arena of its own, which keeps the memory of a
    // burst for ever unless asked to give it back. The last body's room is given back before
    // its answer is written and freed, so the trim waits for a quiet moment after it.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        stopping_cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; });
        if (stopping_ || !budget_.take_trim(0.2)) continue;
        lock.unlock();
        ::malloc_trim(0);
        lock.lock();
    }
}

std::string BackendServer::base_url() const {
    bool tls = !options_.cert_file.empty() && !options_.key_file.empty();
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void BackendServer::add_function(const std::string& name, BackendFunction fn) {
    std::lock_guard lock(mutex_);
    functions_[name] = std::move(fn);
}

void BackendServer::add_fault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void BackendServer::clear_faults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<RequestRecord> BackendServer::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

size_t BackendServer::count_requests(const std::string& method, const std::string& part) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& r : requests_)
        if ((method.empty() || r.method == method) && r.path.find(part) != std::string::npos) ++n;
    return n;
}

void BackendServer::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::optional<Fault> BackendServer::take_fault(const std::string& method, const std::string& path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->method.empty() && it->method != method) continue;
        if (path.find(it->path_part) == std::string::npos) continue;
        Fault f = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

void BackendServer::install_routes() {
    auto handler = [this](const httplib::Request& req, const std::string& req_body,
                          httplib::Response& res) {
        std::string target = req.target;
        size_t q = target.find('?');
        std::string raw_path = target.substr(0, q);
        std::string query = q == std::string::npos ? "" : target.substr(q + 1);
        // Segments are decoded one by one, so an encoded "/" stays inside its segment.
        std::vector<std::string> segments;
        for (auto& raw : split(raw_path, '/')) {
            if (raw.empty()) continue;
            auto decoded = percent_decode(raw);
            // An encoded "/" or a NUL would make a segment that no path may hold.
            if (!decoded || !valid_segment(*decoded))
                return send(res, error_reply(400, "chemin mal encodé"));
            segments.push_back(*decoded);
        }
        std::string path = "/" + join_path(segments);
        if (options_.log_requests) {
            std::printf("%s %s\n", req.method.c_str(), path.c_str());
            std::fflush(stdout);
        }

        std::optional<Fault> fault;
        {
            std::lock_guard lock(mutex_);
            if (options_.request_history > 0) {
                RequestRecord rec{req.method, path, query,
                                  req_body.substr(0, options_.request_body_kept), {}};
                for (auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
                requests_.push_back(std::move(rec));
                while (requests_.size() > options_.request_history) requests_.pop_front();
            }
            fault = take_fault(req.method, path);
        }
        if (fault) {
            std::unique_lock lock(mutex_);
            if (fault->no_answer) {
                // Long enough for any client time-out; a stop ends it at once.
                stopping_cv_.wait_for(lock, std::chrono::seconds(120),
                                      [this] { return stopping_; });
                return drop_connection(res);
            }
            if (fault->delay_s > 0)
                stopping_cv_.wait_for(lock, std::chrono::duration<double>(fault->delay_s),
                                      [this] { return stopping_; });
            if (fault->status == 0) return drop_connection(res);
            if (fault->body) {
                res.status = fault->status;
                res.set_content(*fault->body, "application/json; charset=utf-8");
                return;
            }
            if (fault->status != 200)
                return send(res, error_reply(fault->status, "panne injectée"));
        }

        if (!options_.site_dir.empty() && req.method == "GET" && !segments.empty() &&
            segments[0] == "velk-app")
            return send_site_file(res, options_.site_dir, segments);

        auto form = parse_form(query);
        if (!form) return send(res, error_reply(400, "requête mal encodée"));
        auto key_ok = [&] {
            return options_.api_key.empty() || form_value(*form, "key") == options_.api_key;
        };
        std::lock_guard lock(mutex_);

        if (req.method == "POST" && path == "/v1/accounts:signUp") {
            if (!key_ok()) return send(res, error_reply(400, "API key not valid"));
            return send(res, store_.sign_up());
        }
        if (req.method == "POST" && path == "/v1/token") {
            if (!key_ok()) return send(res, error_reply(400, "API key not valid"));
            auto body = parse_form(req_body);
            if (!body || form_value(*body, "grant_type") != "refresh_token")
                return send(res, error_reply(400, "INVALID_GRANT_TYPE"));
            return send(res, store_.refresh(form_value(*body, "refresh_token")));
        }

        // Everything below acts for the account of the bearer token.
        std::string auth = req.get_header_value("Authorization");
        std::optional<std::string> uid;
        if (auth.rfind("Bearer ", 0) == 0) uid = store_.account_of(auth.substr(7));
        auto body_json = [&]() -> std::optional<Json> {
            if (!json_nesting_within(req_body, MAX_JSON_DEPTH)) return std::nullopt;
            auto parsed = parse_json(req_body);
            if (!parsed || !parsed.value->is_object()) return std::nullopt;
            return *parsed.value;
        };

        if (segments.size() == 2 && segments[0] == "functions" && req.method == "POST") {
            auto fn = functions_.find(segments[1]);
            if (fn == functions_.end()) return send(res, error_reply(404, "fonction inconnue"));
            if (!uid) return send(res, error_reply(401, "jeton absent ou invalide"));
            auto body = body_json();
            if (!body || !body->contains("data"))
                return send(res, error_reply(400, "corps {\"data\": ...} attendu"));
            FunctionResult out = fn->second(store_, *uid, (*body)["data"]);
            if (auto* reply = std::get_if<Reply>(&out)) return send(res, *reply);
            return send(res, Reply{200, {{"result", std::get<Json>(out)}}});
        }

        std::string base = "/v1/projects/" + options_.store.project_id + DOCUMENTS;
        if (path.compare(0, base.size(), base) != 0 ||
            (path.size() > base.size() && path[base.size()] != '/' && path[base.size()] != ':'))
            return send(res, error_reply(404, "adresse inconnue: " + path));
        if (segments.size() < 6) return send(res, error_reply(400, "chemin de document invalide"));
        if (!uid) return send(res, error_reply(401, "jeton absent ou invalide"));

        // The document path below the base, with a trailing ":verb" split off.
        std::vector<std::string> doc(segments.begin() + 6, segments.end());
        std::string verb;
        std::string& last = doc.empty() ? segments[5] : doc.back();
        if (size_t colon = last.rfind(':');
            colon != std::string::npos &&
            (ends_with(last, ":runQuery") || ends_with(last, ":runAggregationQuery") ||
             ends_with(last, ":commit"))) {
            verb = last.substr(colon + 1);
            if (doc.empty())
                segments[5] = segments[5].substr(0, colon);
            else if (colon == 0)
                doc.pop_back();
            else
                doc.back() = doc.back().substr(0, colon);
        }

        if (!verb.empty()) {
            if (req.method != "POST") return send(res, error_reply(400, "POST attendu"));
            auto body = body_json();
            if (!body) return send(res, error_reply(400, "corps JSON attendu"));
            if (verb == "commit") {
                if (!doc.empty())
                    return send(res, error_reply(400, "commit sur la base seulement"));
                return send(res, store_.commit(*uid, *body));
            }
            if (doc.size() % 2 != 0) return send(res, error_reply(400, "parent invalide"));
            return send(res, verb == "runQuery" ? store_.run_query(doc, *body)
                                                : store_.run_aggregation(doc, *body));
        }

        std::vector<std::string> mask;
        for (auto& [k, v] : *form)
            if (k == "updateMask.fieldPaths") mask.push_back(v);
        if (req.method == "GET") {
            if (doc.size() % 2 == 1) {
                int size = 0;
                try {
                    std::string ps = form_value(*form, "pageSize");
                    size = ps.empty() ? 0 : std::stoi(ps);
                } catch (...) {
                    return send(res, error_reply(400, "pageSize invalide"));
                }
                return send(res, store_.list(doc, size, form_value(*form, "pageToken")));
            }
            return send(res, store_.read(doc));
        }
        if (req.method == "DELETE") return send(res, store_.remove(*uid, doc));
        auto body = body_json();
        if (!body) return send(res, error_reply(400, "corps JSON attendu"));
        if (req.method == "POST")
            return send(res, store_.create(*uid, doc, form_value(*form, "documentId"), *body));
        if (req.method == "PATCH") {
            // The write precondition of renames: a missing document stays missing.
            if (form_value(*form, "currentDocument.exists") == "true" &&
                !store_.document(join_path(doc)))
                return send(res, error_reply(404, "document introuvable: " + join_path(doc)));
            return send(res, store_.update(*uid, doc, mask, *body));
        }
        return send(res, error_reply(405, "méthode non prise en charge"));
    };
    auto without_body = [handler](const httplib::Request& req, httplib::Response& res) {
        handler(req, std::string(), res);
    };
    auto with_body = [this, handler](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
        BodyRoom room(budget_);  // given back after the body below is freed
        std::string body;
        if (read_body(req, res, reader, body, room)) handler(req, body, res);
    };
    // A client that waits before sending its body is told at once when it would be refused.
    http_->set_expect_100_continue_handler(
        [this](const httplib::Request& req, httplib::Response& res) {
            BodyCheck c = check_body(req);
            if (!c.refusal) return 100;
            send_and_close(res, *c.refusal);
            // This answer goes out without the length the other answers are given.
            res.set_header("Content-Length", std::to_string(to_json_text(c.refusal->body).size()));
            return c.refusal->status;
        });
    // The library reads the body of any other request whole before its handler runs: such a
    // body is refused unread.
    http_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const bool has_body = req.get_header_value("Transfer-Encoding") == "chunked" ||
                              (req.has_header("Content-Length") &&
                               req.get_header_value("Content-Length") != "0");
        if (!has_body || req.method == "POST" || req.method == "PATCH" || req.method == "DELETE")
            return httplib::Server::HandlerResponse::Unhandled;
        send_and_close(res, error_reply(400, "corps inattendu pour " + req.method));
        return httplib::Server::HandlerResponse::Handled;
    });
    http_->Get(".*", without_body);
    http_->Delete(".*", without_body);
    http_->Post(".*", with_body);
    http_->Patch(".*", with_body);
    http_->Delete(".*", with_body);
}

// Bodies are read here, not by the HTTP library, so that what every connection holds at once is
// bounded and a caller without a token sends nothing large into memory.
BackendServer::BodyCheck BackendServer::check_body(const httplib::Request& req) const {
    BodyCheck c;
    if (req.has_header("Content-Length")) {
        try {
            c.length = static_cast<size_t>(std::stoull(req.get_header_value("Content-Length")));
        } catch (...) {
            c.refusal = error_reply(400, "Content-Length invalide");
            return c;
        }
    }
    bool signed_in = false;
    {
        const std::string auth = req.get_header_value("Authorization");
        std::lock_guard lock(mutex_);
        signed_in = auth.rfind("Bearer ", 0) == 0 && store_.account_of(auth.substr(7));
    }
    // Only sign-up and token requests are served without a token, and their forms are small.
    const bool token_free = req.path.find("/v1/accounts:") != std::string::npos ||
                            req.path.find("/v1/token") != std::string::npos;
    c.limit = signed_in ? options_.max_body_bytes : options_.max_anonymous_body_bytes;
    c.too_large = !signed_in && !token_free ? error_reply(401, "jeton absent ou invalide")
                                            : error_reply(413, "corps trop grand");
    if (c.length && *c.length > c.limit) c.refusal = c.too_large;
    return c;
}

bool BackendServer::read_body(const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader, std::string& body,
                              BodyRoom& room) {
    // An answer given before the body is read leaves it unread on the connection: close it.
    auto refuse = [&](const Reply& reply) {
        send_and_close(res, reply);
        return false;
    };
    const Reply busy = error_reply(503, "serveur occupé, réessayer");
    BodyCheck c = check_body(req);
    if (c.refusal) return refuse(*c.refusal);
    // The whole body's room first when its length is known, so that bodies half read never
    // wait on each other; a body sent in chunks takes room as it grows, without waiting. The
    // room counts the bytes the body's buffer holds, not only those it has been sent.
    if (c.length) {
        if (!room.take(*c.length, options_.room_wait_s)) return refuse(busy);
        body.reserve(*c.length);
    }
    std::optional<Reply> refused;
    bool ok = reader([&](const char* data, size_t n) {
        if (body.size() + n > c.limit) {
            refused = c.too_large;
            return false;
        }
        if (body.size() + n > body.capacity()) {
            const size_t grown = std::min(c.limit, std::max(body.size() + n, 2 * body.capacity()));
            if (grown > room.held() && !room.take(grown - room.held(), 0.0)) {
                refused = busy;
                return false;
            }
            body.reserve(grown);
        }
        body.append(data, n);
        return true;
    });
    if (refused) return refuse(*refused);
    return ok;
}

}  // namespace velk::backend
