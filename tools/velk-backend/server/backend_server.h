#pragma once
// The local backend over HTTP: the identity and token services, the document store's REST
// interface and the callable functions, all on one host, with faults that tests inject per
// path. `velk-backend` runs it for a player; tests start it in-process on a loopback port.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "velk-backend/server/backend_store.h"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace velk::backend {

// Bytes that many threads take and give back, within a bound: a taker waits for room.
class ByteBudget {
public:
    explicit ByteBudget(size_t limit) : limit_(limit) {}
    // Takes `n` bytes, waiting at most `wait_s` for room; false when there was none (or the
    // budget stopped).
    bool take(size_t n, double wait_s);
    // Gives `n` bytes back.
    void give(size_t n);
    // True, once, when at least a megabyte was given back since the last time, none is in use
    // and none was given back for `quiet_s`: a burst is over and its memory may go back.
    bool take_trim(double quiet_s);
    void stop();
    size_t peak() const;
    size_t in_use() const;

private:
    const size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    size_t used_ = 0;
    size_t peak_ = 0;
    size_t given_since_trim_ = 0;
    std::chrono::steady_clock::time_point last_give_{};
    bool stopped_ = false;
};

// The room one request's body holds in a budget, given back when it goes.
class BodyRoom {
public:
    explicit BodyRoom(ByteBudget& budget) : budget_(budget) {}
    ~BodyRoom() { budget_.give(held_); }
    BodyRoom(const BodyRoom&) = delete;
    BodyRoom& operator=(const BodyRoom&) = delete;
    bool take(size_t n, double wait_s) {
        if (!budget_.take(n, wait_s)) return false;
        held_ += n;
        return true;
    }
    size_t held() const { return held_; }

private:
    ByteBudget& budget_;
    size_t held_ = 0;
};

struct ServerOptions {
    StoreOptions store;
    std::string api_key;  // "": any key is accepted
    // HTTPS instead of HTTP when both are given (PEM files).
    std::string cert_file;
    std::string key_file;
    bool log_requests = false;  // one line per request on stdout
    // The maker's web site: GET "/velk-app/..." answers the files under site_dir/velk-app
    // (the banner feed and its images); "" serves none.
    std::string site_dir;
    // The newest requests kept for requests() (tests look at them), each body cut to
    // `request_body_kept` bytes; 0 keeps none, as the program does.
    size_t request_history = 256;
    size_t request_body_kept = 16 * 1024;
    // A larger body is refused (413) before it is read.
    size_t max_body_bytes = 8 * 1024 * 1024;
    // The most a caller without a valid token may send (sign-up and token forms); a larger body
    // is refused before it is read, 401 where a token is needed.
    size_t max_anonymous_body_bytes = 64 * 1024;
    // The request bodies held at once across every connection. A body that does not fit waits
    // for room up to `room_wait_s`, then is refused (503); memory is given back to the system
    // once a burst is over.
    size_t max_bytes_in_flight = 64 * 1024 * 1024;
    double room_wait_s = 3.0;
    // Each read of a request, and the wait for the next one on a kept-alive connection, gives up
    // after this long, so silent connections free their worker.
    double read_timeout_s = 3.0;
};

// A fault for every request whose path contains `path_part` (and whose method is `method`,
// when given), for its next `times` requests (-1: until cleared).
struct Fault {
    std::string path_part;
    std::string method;  // "GET", "POST", "PATCH", "DELETE" or "" for all
    int status = 500;    // the answer's code; 0 drops the connection; 200 answers normally (delays)
    double delay_s = 0.0;    // waited before answering
    bool no_answer = false;  // holds the request until the client gives up (or the server stops)
    int times = -1;
    // Answers `status` with this body as it stands, in place of the store's answer: a hostile
    // or broken backend, for the client's tests.
    std::optional<std::string> body = std::nullopt;
};

struct RequestRecord {
    std::string method;
    std::string path;   // decoded, without the query
    std::string query;  // raw
    std::string body;  // at most ServerOptions::request_body_kept bytes
    std::vector<std::pair<std::string, std::string>> headers;
};

// A callable function: given the caller's account and the request's "data", the "result" to
// send back, or an error reply.
using FunctionResult = std::variant<Json, Reply>;
using BackendFunction =
    std::function<FunctionResult(BackendStore&, const std::string& uid, const Json& data)>;

class BackendServer {
public:
    explicit BackendServer(ServerOptions options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Binds `host` on `port` (0: any free port) and serves on a thread of its own; returns the
    // port, or 0 when it could not bind or its data file could not be read (load_error()).
    int start(const std::string& host = "127.0.0.1", int port = 0);
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" (https with a certificate).
    std::string base_url() const;

    // Why the data file could not be read, naming it; "" when the store is usable.
    const std::string& load_error() const { return store_.load_error(); }

    void add_function(const std::string& name, BackendFunction fn);
    void add_fault(Fault fault);
    void clear_faults();

    std::vector<RequestRecord> requests() const;
    // Requests whose method is `method` and whose path contains `path_part`.
    size_t count_requests(const std::string& method, const std::string& path_part) const;
    void clear_requests();

    // The most request-body bytes held at once since the start (tests check the bound).
    size_t peak_body_bytes() const { return budget_.peak(); }

    // Runs `fn` on the store under the server's lock (fixtures and checks in tests).
    template <class Fn>
    auto with_store(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(store_);
    }

private:
    void install_routes();
    // What a request's headers allow of its body: the refusal to give before reading, if any.
    struct BodyCheck {
        std::optional<size_t> length;  // Content-Length, when given
        size_t limit = 0;              // the most this caller may send
        Reply too_large;               // the answer to a body past `limit`
        std::optional<Reply> refusal;
    };
    BodyCheck check_body(const httplib::Request& req) const;
    // Reads the request's body into `body` within the bounds; false (answered) when refused.
    bool read_body(const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader, std::string& body, BodyRoom& room);
    std::optional<Fault> take_fault(const std::string& method, const std::string& path);
    // Gives freed memory back to the system after each burst, until the server stops.
    void trim_after_bursts();

    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::thread trimmer_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_cv_;
    bool stopping_ = false;
    ByteBudget budget_;
    BackendStore store_;
    std::map<std::string, BackendFunction> functions_;
    std::vector<Fault> faults_;
    std::deque<RequestRecord> requests_;
};

}  // namespace velk::backend
